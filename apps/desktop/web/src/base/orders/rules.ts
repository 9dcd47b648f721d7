import { text } from "../records";
/** What the orders and requests tabs derive from the snapshot. */

type Obj = Record<string, unknown>;

export interface Receipt {
  accountId: string;
  state: string;
  note: string;
  updatedAt: string;
}

export interface Order {
  id: string;
  operationId: string;
  text: string;
  kind: string;
  unitId: string;
  priority: string;
  targetRef: string;
  status: string;
  issuedBy: string;
  issuedAt: string;
  receipts: Receipt[];
  revision: number;
}

export function asOrder(r: Obj): Order {
  return {
    id: text(r.id),
    operationId: text(r.operationId),
    text: text(r.text),
    kind: text(r.kind),
    unitId: text(r.unitId),
    priority: text(r.priority),
    targetRef: text(r.targetRef),
    status: text(r.status),
    issuedBy: text(r.issuedBy),
    issuedAt: text(r.issuedAt),
    receipts: Array.isArray(r.receipts)
      ? r.receipts
          .filter((x): x is Obj => typeof x === "object" && x !== null)
          .map((x) => ({
            accountId: text(x.accountId),
            state: text(x.state),
            note: text(x.note),
            updatedAt: text(x.updatedAt),
          }))
      : [],
    revision: typeof r.revision === "number" ? r.revision : 0,
  };
}

export const ORDER_KINDS = [
  "move",
  "hold",
  "escort",
  "patrol",
  "return",
  "attack",
  "custom",
] as const;
export const PRIORITIES = ["low", "normal", "high", "critical"] as const;

/** Orders and requests may go out only while an operation runs. */
export const FIELD_STATUSES: ReadonlySet<string> = new Set([
  "staging",
  "live",
  "completing",
]);

/** Newest issuedAt first, compared as text. */
export const sortOrders = (orders: Order[]) =>
  [...orders].sort((a, b) =>
    a.issuedAt < b.issuedAt ? 1 : a.issuedAt > b.issuedAt ? -1 : 0,
  );

/** Issued orders still waiting for this member's answer. */
export const ordersForMe = (orders: Order[], selfId: string) =>
  orders.filter(
    (o) =>
      o.status === "issued" &&
      o.receipts.some(
        (r) =>
          r.accountId === selfId &&
          (r.state === "pending" || r.state === "delivered"),
      ),
  );

export function receiptCounts(order: Order) {
  const count = (...states: string[]) =>
    order.receipts.filter((r) => states.includes(r.state)).length;
  return {
    acknowledged: count("acknowledged", "in_progress", "completed"),
    pending: count("pending", "delivered"),
    unable: count("unable"),
  };
}

export interface IssueForm {
  text: string;
  kind: string;
  unitId: string;
  recipientId: string;
  priority: string;
  targetRef: string;
}

export const emptyIssueForm = (): IssueForm => ({
  text: "",
  kind: "custom",
  unitId: "",
  recipientId: "",
  priority: "normal",
  targetRef: "",
});

/** An order needs text and someone to receive it: a unit, a person or both. */
export const canIssue = (f: IssueForm) =>
  f.text.trim() !== "" && (f.unitId !== "" || f.recipientId !== "");

export function issueParams(operationId: string, f: IssueForm): Obj {
  return {
    operationId,
    text: f.text.trim(),
    kind: f.kind,
    unitId: f.unitId,
    recipientIds: f.recipientId ? [f.recipientId] : [],
    priority: f.priority,
    targetRef: f.targetRef.trim(),
  };
}

// ---- support requests ----------------------------------------------------

export const QUICK_REQUESTS = [
  ["medical", "✚"],
  ["repair", "⚒"],
  ["rearm", "⁂"],
  ["refuel", "⛽"],
  ["resupply", "▣"],
  ["recovery", "⚓"],
  ["escort", "⛨"],
  ["under_attack", "⚠"],
  ["attacking", "➶"],
  ["intel", "◈"],
] as const;

const REQUEST_ICONS: Readonly<Record<string, string>> = {
  ...Object.fromEntries(QUICK_REQUESTS),
  transport: "⇄",
  pickup: "⇡",
};
export const requestIcon = (kind: string) => REQUEST_ICONS[kind] ?? "•";

const PRIORITY_RANK: Readonly<Record<string, number>> = {
  critical: 0,
  high: 1,
  normal: 2,
  low: 3,
};

export function sortRequests<T extends Obj>(requests: T[]): T[] {
  const rank = (r: T) => PRIORITY_RANK[text(r.priority)] ?? 4;
  return [...requests].sort(
    (a, b) =>
      rank(a) - rank(b) ||
      (text(a.createdAt) < text(b.createdAt)
        ? -1
        : text(a.createdAt) > text(b.createdAt)
          ? 1
          : 0),
  );
}
