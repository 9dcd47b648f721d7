import { useEffect, useReducer } from "react";
import { activeOperations, linkedBriefings } from "../../base/ops/rail";
import { OpsRail } from "../../ui/ops/OpsRail";
import type { OpsFocus } from "../../ui/ops/OperationsPage";
import { useServices } from "../../ui/context";
import type { ServerShell } from "../server/shell";
import { isObject } from "../../base/records";

/** The rail of the operation running now, while the server link is online. */
export function OpsRailHost({
  shell,
  section,
  performance,
  onFocus,
  onSection,
  onOpenChannel,
}: {
  shell: ServerShell;
  section: string;
  performance: boolean;
  onFocus(focus: Omit<OpsFocus, "nonce">): void;
  onSection(section: "tactical" | "knowledge"): void;
  onOpenChannel(channelId: string): void;
}) {
  const { env } = useServices();
  const connection = shell.view?.connection ?? null;
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(
    () => (connection ? connection.subscribe(refresh) : undefined),
    [connection],
  );
  if (!connection || shell.conn.state !== "online") return null;
  const active = activeOperations(connection.dock.data);
  if (active.length === 0) return null;
  return (
    <OpsRail
      active={active}
      groupsOf={(id) => connection.ops.commsGroupsOf(id)}
      briefingsOf={(id) => linkedBriefings(connection.knowledge.data, id)}
      section={section}
      performance={performance}
      storage={env.storage}
      onTarget={(operationId, target) => {
        if (target.kind === "tab") onFocus({ operationId, tab: target.tab });
        else if (target.kind === "tactical") onSection("tactical");
        else if (target.kind === "briefings") onSection("knowledge");
        else if (target.kind === "channel") onOpenChannel(target.channelId);
        else {
          // A dock action names the screen it opens; the rest open the roster.
          const action = isObject(target.action) ? target.action : {};
          onFocus({
            operationId:
              typeof action.operationId === "string"
                ? action.operationId
                : operationId,
            tab: typeof action.tab === "string" ? action.tab : "roster",
          });
        }
      }}
    />
  );
}
