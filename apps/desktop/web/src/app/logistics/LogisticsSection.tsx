import { opsArea } from "../../base/ops/client";
import { type LogFocus, LogisticsPage } from "../../ui/logistics/LogisticsPage";
import { useCatalogSource } from "../catalog/CatalogSection";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";

/** The logistics section of the server's shell. */
export function LogisticsSection({
  shell,
  focus,
}: {
  shell: ServerShell;
  focus: LogFocus | null;
}) {
  const { connection, subscribe, online, roles, nameOf } = useOrgSection(shell);
  const catalog = useCatalogSource(shell);
  if (!connection) return null;
  return (
    <LogisticsPage
      ops={connection.area(opsArea)}
      subscribe={subscribe}
      online={online}
      roles={roles}
      nameOf={nameOf}
      focus={focus}
      catalog={catalog}
    />
  );
}
