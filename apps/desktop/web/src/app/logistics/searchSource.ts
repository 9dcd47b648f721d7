import { logisticsOf, num, str } from "../../base/logistics/records";
import type { OpsSnapshot } from "../../base/ops/snapshot";
import {
  type SearchCandidate,
  registerSearchSource,
} from "../../base/palette/search";

const CLOSED_REQUESTS = new Set(["completed", "cancelled", "denied"]);
const CLOSED_TRANSFERS = new Set(["completed", "cancelled"]);

const joined = (...parts: string[]) => parts.filter(Boolean).join(" · ");

/**
 * Inventory items, locations, open logistics requests and running transfers
 * in the palette's search; each hit opens the logistics tab it belongs to.
 * Returns the function that removes them.
 */
export function registerLogisticsSearch(
  snapshot: () => OpsSnapshot | null,
): () => void {
  const logistics = () => {
    const s = snapshot();
    return s ? { ...logisticsOf(s), operations: s.operations } : null;
  };
  const opName = (operations: OpsSnapshot["operations"], id: string) =>
    operations.find((o) => o.id === id)?.name ?? "";
  const offs = [
    registerSearchSource("item", () =>
      (logistics()?.items ?? []).map((i): SearchCandidate => ({
        id: `item:${str(i.id)}`,
        kind: "item",
        title: str(i.name),
        subtitle: str(i.category),
        freshness: "",
        action: { kind: "openSection", section: "logistics", tab: "inventory" },
        texts: [str(i.name), str(i.category)],
      })),
    ),
    registerSearchSource("location", (t) =>
      (logistics()?.locations ?? []).map((l): SearchCandidate => ({
        id: `location:${str(l.id)}`,
        kind: "location",
        title: str(l.name),
        subtitle: t(`log.locations.kind.${str(l.kind)}`),
        freshness: "",
        action: { kind: "openSection", section: "logistics", tab: "locations" },
        texts: [str(l.name), str(l.kind)],
      })),
    ),
    registerSearchSource("logRequest", (t) => {
      const l = logistics();
      if (!l) return [];
      return l.logRequests
        .filter((r) => !CLOSED_REQUESTS.has(str(r.status)))
        .map((r): SearchCandidate => ({
          id: `logRequest:${str(r.id)}`,
          kind: "logRequest",
          title: `${str(r.category) || str(r.kind)} × ${num(r.quantity)}`,
          subtitle: joined(
            t(`log.status.${str(r.status)}`),
            opName(l.operations, str(r.operationId)),
          ),
          freshness: "",
          action: {
            kind: "openSection",
            section: "logistics",
            tab: "requests",
            id: str(r.operationId),
          },
          texts: [str(r.category), str(r.kind), str(r.notes)],
        }));
    }),
    registerSearchSource("transfer", (t) => {
      const l = logistics();
      if (!l) return [];
      return l.transfers
        .filter((x) => !CLOSED_TRANSFERS.has(str(x.status)))
        .map((x): SearchCandidate => ({
          id: `transfer:${str(x.id)}`,
          kind: "transfer",
          title: str(x.carrierLabel) || t("search.transfer"),
          subtitle: joined(
            t(`log.transfer.status.${str(x.status)}`),
            opName(l.operations, str(x.operationId)),
          ),
          freshness: "",
          action: {
            kind: "openSection",
            section: "logistics",
            tab: "transfers",
            id: str(x.operationId),
          },
          texts: [str(x.carrierLabel), str(x.notes), str(x.status)],
        }));
    }),
  ];
  return () => offs.forEach((off) => off());
}
