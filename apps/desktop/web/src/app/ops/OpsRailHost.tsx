import { dockArea } from "../../base/dock/client";
import { opsArea } from "../../base/ops/client";
import { knowledgeArea } from "../../base/server/areas";
import type { DockAction } from "../../base/dock/model";
import { activeOperations, linkedBriefings } from "../../base/ops/rail";
import { OpsRail } from "../../ui/ops/OpsRail";
import { useServices } from "../../ui/context";
import { useSelected } from "../../ui/server/useConnection";
import type { ServerShell } from "../server/shell";
import { isObject } from "../../base/records";
import { type DockHost, performDockAction } from "../dock/actions";

/** The rail of the operation running now, while the server link is online. */
export function OpsRailHost({
  shell,
  section,
  performance,
  host,
  onBriefings,
}: {
  shell: ServerShell;
  section: string;
  performance: boolean;
  /** Where the rail's shortcuts lead, as the dock's buttons do. */
  host: DockHost;
  /** Opens the knowledge section on the documents linked to the operation. */
  onBriefings(operationId: string): void;
}) {
  const { env } = useServices();
  const connection = shell.view?.connection ?? null;
  // Drawn again only when what it shows changes: the dock's cards, or the
  // nets and briefings of their operations; not at every operations change.
  useSelected(
    [connection],
    () => {
      if (!connection) return null;
      const dock = connection.area(dockArea).data;
      const shown = activeOperations(dock).map((card) => [
        connection.area(opsArea).commsGroupsOf(card.operationId),
        linkedBriefings(connection.area(knowledgeArea).data, card.operationId),
      ]);
      return [dock, JSON.stringify(shown)] as const;
    },
    (a, b) => a?.[0] === b?.[0] && a?.[1] === b?.[1],
  );
  if (!connection || shell.conn.state !== "online") return null;
  const active = activeOperations(connection.area(dockArea).data);
  if (active.length === 0) return null;
  return (
    <OpsRail
      active={active}
      groupsOf={(id) => connection.area(opsArea).commsGroupsOf(id)}
      briefingsOf={(id) =>
        linkedBriefings(connection.area(knowledgeArea).data, id)
      }
      section={section}
      performance={performance}
      storage={env.storage}
      onTarget={(operationId, target) => {
        if (target.kind === "tab") host.openOperation(operationId, target.tab);
        else if (target.kind === "tactical") host.navigate("tactical");
        else if (target.kind === "briefings") onBriefings(operationId);
        else if (target.kind === "channel") host.openChannel(target.channelId);
        else if (
          isObject(target.action) &&
          typeof target.action.type === "string"
        ) {
          // The next step is the card's own action: a check-in is sent, a
          // comms step opens its channel. An action naming no operation is
          // this operation's.
          const own = target.action.operationId;
          const action: DockAction = {
            ...target.action,
            type: target.action.type,
            operationId: typeof own === "string" && own ? own : operationId,
          };
          // The dock shows the step's state; the server's change comes back
          // through the snapshot, and a refusal leaves the step open there.
          void performDockAction(action, host, connection).catch(() => {});
        } else host.openOperation(operationId, "roster");
      }}
    />
  );
}
