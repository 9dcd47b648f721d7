/**
 * What the host does with an action a dock, setup or calendar button hands
 * over: open a screen, or perform one of the awaited writes.
 */
import type { DockAction } from "../../base/dock/model";
import { AWAITED_ACTIONS } from "../../base/dock/model";
import type { Section } from "../../base/root/sections";
import type { ServerConnection } from "../../base/connection/connection";

export interface DockHost {
  /** Opens the operations section on that operation and tab (none: the list). */
  openOperation(operationId: string, tab: string): void;
  navigate(section: Exclude<Section, "channel">): void;
  /** Opens the logistics section at a tab, with an operation chosen. */
  openLogistics?(tab: string, operationId: string): void;
  openChannel(channelId: string): void;
  /** Opens the knowledge section on that document. */
  openKnowledge?(docId: string): void;
  /** Opens the Tactical section on that board. */
  openTactical?(boardId: string): void;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");

export const isAwaited = (action: DockAction) =>
  AWAITED_ACTIONS.has(action.type);

/** Performs the action; awaited ones answer when the server has. */
export async function performDockAction(
  action: DockAction,
  host: DockHost,
  connection: ServerConnection | null,
): Promise<void> {
  switch (action.type) {
    case "openOperation":
      host.openOperation(
        text(action.operationId),
        text(action.tab) || "roster",
      );
      return;
    case "rsvp":
      host.openOperation(text(action.operationId), "roster");
      return;
    case "openLogistics":
      if (host.openLogistics)
        host.openLogistics(text(action.tab), text(action.operationId));
      else host.navigate("logistics");
      return;
    case "openMission":
      host.navigate("missions");
      return;
    case "openChannel":
      host.openChannel(text(action.channelId));
      return;
    case "openTactical":
      if (host.openTactical && text(action.boardId))
        host.openTactical(text(action.boardId));
      else host.navigate("tactical");
      return;
    case "openStatus":
      host.navigate("status");
      return;
    case "ackOrder":
      await connection?.ops.write("ops.order.receipt", {
        id: text(action.orderId),
        state: "acknowledged",
      });
      return;
    case "checkIn":
      await connection?.ops.write("ops.participation.set", {
        operationId: text(action.operationId),
        checkedIn: true,
      });
      return;
  }
}
