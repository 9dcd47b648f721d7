import { useCallback } from "react";
import { rightsOf } from "../../base/analytics/model";
import { AnalyticsPage } from "../../ui/analytics/AnalyticsPage";
import type { ServerShell } from "../server/shell";
import { shownName } from "../../base/kit/identity";

/** The analytics section of the server's shell. */
export function AnalyticsSection({ shell }: { shell: ServerShell }) {
  const connection = shell.view?.connection ?? null;
  const subscribe = useCallback(
    (listener: () => void) =>
      connection ? connection.subscribe(listener) : () => {},
    [connection],
  );
  if (!connection) return null;
  return (
    <AnalyticsPage
      client={connection.analytics}
      subscribe={subscribe}
      online={shell.conn.state === "online"}
      rights={rightsOf((c) => connection.capabilities().includes(c))}
      now={() => Date.now()}
      nameOf={(id) => shownName(connection.displayNameOf(id))}
    />
  );
}
