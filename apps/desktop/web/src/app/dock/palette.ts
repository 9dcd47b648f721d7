import type { DockCard, DockSnapshot } from "../../base/dock/model";
import { asOrder } from "../../base/orders/rules";
import { memberNets } from "../../base/ops/rail";
import type { OpsSnapshot } from "../../base/ops/snapshot";
import {
  type PaletteAction,
  registerProvider,
} from "../../base/palette/registry";
import type { ServerConnection } from "../../base/connection/connection";
import { type DockHost, performDockAction } from "./actions";

const open = (card: DockCard, check: string) =>
  card.checks.some((c) => c.key === check && c.applicable && !c.done);

/**
 * The dock's next steps in the palette: per active operation (the first
 * without a suffix, the others with ":" + its id) and for the next one.
 * Acknowledging an order and checking in ask for a second Enter.
 */
export function registerDockPalette(
  dock: () => DockSnapshot | null,
  ops: () => OpsSnapshot | null,
  connection: () => ServerConnection | null,
  host: () => DockHost,
): () => void {
  return registerProvider({
    key: "dock",
    provide: ({ t, online }) => {
      const d = dock();
      if (!online || !d) return [];
      const out: PaletteAction[] = [];
      const selfId = connection()?.selfId() ?? "";
      d.active.forEach((card, i) => {
        const suffix = i === 0 ? "" : `:${card.operationId}`;
        const name = card.name;
        const run = (action: Record<string, unknown>) => () =>
          performDockAction(
            { type: "openOperation", operationId: card.operationId, ...action },
            host(),
            connection(),
          );
        out.push({
          id: `dock:open-active${suffix}`,
          group: "dock",
          label: t("actions.openActive", { name }),
          run: run({ tab: "roster" }),
        });
        // The assigned net: the member's own, the leaders' first.
        const [net] = memberNets(card, ops()?.commsGroups ?? []);
        if (net)
          out.push({
            id: `dock:join-comms${suffix}`,
            group: "dock",
            label: t("actions.joinComms", { name: net.name }),
            run: () => host().openChannel(net.channelId),
          });
        if (card.pendingOrders > 0) {
          const pending = (ops()?.orders ?? [])
            .map(asOrder)
            .find(
              (o) =>
                o.operationId === card.operationId &&
                o.status === "issued" &&
                o.receipts.some(
                  (r) =>
                    r.accountId === selfId &&
                    (r.state === "pending" || r.state === "delivered"),
                ),
            );
          if (pending)
            out.push({
              id: `dock:ack-order${suffix}`,
              group: "dock",
              label: t("actions.ackOrder"),
              hint: `${pending.text} · ${name}`,
              consequential: true,
              preview: t("actions.ackOrder.preview", {
                text: pending.text,
                name,
              }),
              run: run({ type: "ackOrder", orderId: pending.id }),
            });
        }
        if (open(card, "checkin"))
          out.push({
            id: `dock:check-in${suffix}`,
            group: "dock",
            label: t("actions.checkIn", { name }),
            consequential: true,
            preview: t("actions.checkIn.preview", { name }),
            run: run({ type: "checkIn" }),
          });
        if (card.tacticalBoardId)
          out.push({
            id: `dock:open-tactical${suffix}`,
            group: "dock",
            label: t("actions.openTactical", { name }),
            run: run({
              type: "openTactical",
              boardId: card.tacticalBoardId,
            }),
          });
        out.push({
          id: `dock:requests${suffix}`,
          group: "dock",
          label: t("actions.requests", { name }),
          run: run({ tab: "requests" }),
        });
      });
      const next = d.next;
      if (next) {
        out.push({
          id: "dock:open-next",
          group: "dock",
          label: t("actions.openNext", { name: next.name }),
          run: () => host().openOperation(next.operationId, "roster"),
        });
        if (open(next, "rsvp"))
          out.push({
            id: "dock:rsvp-next",
            group: "dock",
            label: t("actions.rsvp", { name: next.name }),
            run: () =>
              performDockAction(
                { type: "rsvp", operationId: next.operationId },
                host(),
                connection(),
              ),
          });
      }
      return out;
    },
  });
}
