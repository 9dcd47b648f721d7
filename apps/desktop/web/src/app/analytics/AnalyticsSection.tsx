import { analyticsArea } from "../../base/server/areas";
import { rightsOf } from "../../base/analytics/model";
import { AnalyticsPage } from "../../ui/analytics/AnalyticsPage";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";

/** The analytics section of the server's shell. */
export function AnalyticsSection({ shell }: { shell: ServerShell }) {
  const { connection, subscribe, online, nameOf } = useOrgSection(shell);
  if (!connection) return null;
  return (
    <AnalyticsPage
      client={connection.area(analyticsArea)}
      subscribe={subscribe}
      online={online}
      rights={rightsOf((c) => connection.capabilities().includes(c))}
      now={() => Date.now()}
      nameOf={nameOf}
    />
  );
}
