/**
 * What the logistics screens derive from the snapshot and the rules they
 * apply before offering an action. Pure: the views only lay these out.
 */
import type { Roles } from "../ops/page";
import {
  TRANSFER_STAGES,
  availableQuantity,
  canMoveTransfer,
} from "../ops/rules";
import type { Operation } from "../ops/snapshot";
import { timestampMillis } from "../time";
import {
  type Item,
  type Location,
  type LogRequest,
  type Logistics,
  type Position,
  type Reservation,
  type Transfer,
  num,
  str,
} from "./records";

export const LOG_TABS = [
  "overview",
  "inventory",
  "requests",
  "approvals",
  "transfers",
  "locations",
  "operations",
  "contributors",
  "history",
] as const;
export type LogTab = (typeof LOG_TABS)[number];

export const isLogTab = (tab: string): tab is LogTab =>
  (LOG_TABS as readonly string[]).includes(tab);

export const mayManage = (r: Roles) => r.hasCapability("manageLogistics");
export const mayApprove = (r: Roles) => r.hasCapability("approveLogistics");

// ---- stock rows -----------------------------------------------------------

export interface StockRow {
  position: Position;
  item: Item;
  location: Location | null;
  available: number;
  lowStock: boolean;
}

export function stockRow(
  position: Position,
  item: Item,
  location: Location | null,
): StockRow {
  const available = availableQuantity({
    quantity: num(position.quantity),
    reserved: num(position.reserved),
    checkedOut: num(position.checkedOut),
  });
  const threshold = num(item.lowStock);
  return {
    position,
    item,
    location,
    available,
    lowStock: threshold > 0 && available <= threshold,
  };
}

/** Every position whose item exists, by category, item name, location name. */
export function stockRows(l: Logistics, locale?: string): StockRow[] {
  const items = new Map(l.items.map((i) => [i.id, i]));
  const locations = new Map(l.locations.map((x) => [x.id, x]));
  const rows: StockRow[] = [];
  for (const p of l.positions) {
    const item = items.get(p.itemId);
    if (item) rows.push(stockRow(p, item, locations.get(p.locationId) ?? null));
  }
  const text = (a: string, b: string) => a.localeCompare(b, locale);
  return rows.sort(
    (a, b) =>
      text(str(a.item.category), str(b.item.category)) ||
      text(str(a.item.name), str(b.item.name)) ||
      text(str(a.location?.name), str(b.location?.name)),
  );
}

export const stocklessItems = (l: Logistics): Item[] => {
  const stocked = new Set(l.positions.map((p) => p.itemId));
  return l.items.filter((i) => !stocked.has(i.id));
};

// ---- overview ---------------------------------------------------------------

export const PENDING_APPROVAL: ReadonlySet<string> = new Set([
  "submitted",
  "under_review",
]);

export const FIGURES = [
  "available",
  "reserved",
  "checkedOut",
  "activeRequests",
  "pendingApprovals",
  "activeTransfers",
  "dueDeliveries",
  "lowStock",
  "discrepancies",
] as const;
export type Figure = (typeof FIGURES)[number];

/** The tab each overview tile opens. */
export const FIGURE_TAB: Record<Figure, LogTab> = {
  available: "inventory",
  reserved: "inventory",
  checkedOut: "inventory",
  activeRequests: "requests",
  pendingApprovals: "approvals",
  activeTransfers: "transfers",
  dueDeliveries: "transfers",
  lowStock: "inventory",
  discrepancies: "transfers",
};

export function figures(
  l: Logistics,
  rows: StockRow[],
  now: number,
): Record<Figure, number> {
  const count = <T>(list: T[], test: (x: T) => boolean) =>
    list.filter(test).length;
  return {
    available: count(rows, (r) => r.available > 0),
    reserved: count(rows, (r) => num(r.position.reserved) > 0),
    checkedOut: count(rows, (r) => num(r.position.checkedOut) > 0),
    activeRequests: l.logRequests.length,
    pendingApprovals: count(l.logRequests, (r) =>
      PENDING_APPROVAL.has(r.status),
    ),
    activeTransfers: l.transfers.length,
    dueDeliveries: count(
      l.transfers,
      (t) => str(t.eta) !== "" && timestampMillis(t.eta) <= now,
    ),
    lowStock: count(rows, (r) => r.lowStock),
    discrepancies:
      count(
        l.positions,
        (p) => p.status === "missing" || p.status === "disputed",
      ) +
      count(
        l.transfers,
        (t) => t.status === "partial" || t.status === "discrepancy",
      ),
  };
}

// ---- inventory filter -------------------------------------------------------

export const STOCK_VIEWS = [
  "all",
  "available",
  "reserved",
  "checkedOut",
  "orgOwned",
  "memberContributed",
  "lowStock",
  "missing",
  "operationAllocations",
] as const;
export type StockView = (typeof STOCK_VIEWS)[number];

export interface StockFilter {
  query: string;
  category: string;
  locationId: string;
  view: StockView;
}

export function rowPasses(
  row: StockRow,
  f: StockFilter,
  reservations: Reservation[],
): boolean {
  const p = row.position;
  if (f.category && row.item.category !== f.category) return false;
  if (f.locationId && p.locationId !== f.locationId) return false;
  const q = f.query.trim().toLowerCase();
  if (q) {
    const hay = [
      row.item.name,
      row.item.category,
      row.location?.name ?? "",
      p.custodianId,
    ]
      .map(str)
      .join(" ")
      .toLowerCase();
    if (!hay.includes(q)) return false;
  }
  switch (f.view) {
    case "available":
      return row.available > 0;
    case "reserved":
      return num(p.reserved) > 0;
    case "checkedOut":
      return num(p.checkedOut) > 0;
    case "orgOwned":
      return row.item.ownerKind === "org";
    case "memberContributed":
      return row.item.ownerKind === "member";
    case "lowStock":
      return row.lowStock;
    case "missing":
      return p.status === "missing" || p.status === "disputed";
    case "operationAllocations":
      return reservations.some(
        (r) => r.positionId === p.id && str(r.operationId) !== "",
      );
    default:
      return true;
  }
}

export const ownContribution = (item: Item, selfId: string) =>
  item.ownerKind === "member" && selfId !== "" && item.ownerId === selfId;

export const mayEditItem = (r: Roles, item: Item) =>
  mayManage(r) || ownContribution(item, r.selfId);

// ---- item, count and reserve forms -----------------------------------------

export const isSerialized = (item: Pick<Item, "tracking">) =>
  item.tracking === "serialized";

/** The on-hand quantity a count may record: whole 0 or 1 for serialized items. */
export function countQuantity(item: Pick<Item, "tracking">, typed: number) {
  const n = Number.isFinite(typed) ? Math.max(0, typed) : 0;
  return isSerialized(item) ? (n >= 1 ? 1 : 0) : n;
}

export const countDefault = (item: Pick<Item, "tracking">) =>
  isSerialized(item) ? 1 : 0;

export const reserveDefault = (
  item: Pick<Item, "tracking">,
  available: number,
) => (isSerialized(item) ? 1 : Math.min(available, 1));

export const mayReserve = (quantity: number, available: number) =>
  quantity > 0 && quantity <= available;

const RESERVABLE_REQUEST: ReadonlySet<string> = new Set([
  "approved",
  "partially_approved",
  "allocated",
  "in_fulfillment",
]);

/** The requests a hold on this item may serve. */
export const requestsForReserve = (requests: LogRequest[], itemId: string) =>
  requests.filter(
    (r) =>
      RESERVABLE_REQUEST.has(r.status) &&
      (!r.itemId || r.itemId === itemId || r.substitutesOk === true),
  );

export const releasable = (r: Reservation) =>
  r.status === "reserved" || r.status === "ready";

export const UNIT_DEFAULT = "units";

/** The upsert parameters of the item form: texts trimmed, a blank unit as "units". */
export function itemParams(form: {
  id?: string;
  name: string;
  category: string;
  tracking: string;
  unitLabel: string;
  ownerKind: string;
  availability: string;
  lowStock: number;
  notes: string;
  catalogEntityId: string;
}) {
  return {
    ...(form.id ? { id: form.id } : {}),
    name: form.name.trim(),
    category: form.category.trim(),
    tracking: form.tracking,
    unitLabel: form.unitLabel.trim() || UNIT_DEFAULT,
    ownerKind: form.ownerKind,
    availability: form.availability,
    lowStock: Math.max(0, Number.isFinite(form.lowStock) ? form.lowStock : 0),
    notes: form.notes.trim(),
    catalogEntityId: form.catalogEntityId,
  };
}

// ---- requests and approvals ------------------------------------------------

export const REQUEST_GROUP_ORDER = [
  "submitted",
  "under_review",
  "clarification_required",
  "approved",
  "partially_approved",
  "allocated",
  "in_fulfillment",
  "ready",
  "in_transit",
  "partially_delivered",
  "delivered",
  "discrepancy",
] as const;

export interface RequestGroup {
  status: string;
  requests: LogRequest[];
}

/** Groups by status; statuses outside the usual order come first. */
export function requestGroups(requests: LogRequest[]): RequestGroup[] {
  const known = REQUEST_GROUP_ORDER as readonly string[];
  const statuses = [
    ...new Set(requests.map((r) => r.status).filter((s) => !known.includes(s))),
    ...known,
  ];
  return statuses
    .map((status) => ({
      status,
      requests: requests.filter((r) => r.status === status),
    }))
    .filter((g) => g.requests.length > 0);
}

const PRIORITY_RANK: Record<string, number> = {
  critical: 0,
  high: 1,
  normal: 2,
  low: 3,
};
const rank = (p: string) => PRIORITY_RANK[p] ?? 4;

export const approvalQueue = (requests: LogRequest[]) =>
  requests
    .filter((r) => PENDING_APPROVAL.has(r.status))
    .sort(
      (a, b) =>
        rank(a.priority) - rank(b.priority) ||
        (str(a.createdAt) < str(b.createdAt)
          ? -1
          : str(a.createdAt) > str(b.createdAt)
            ? 1
            : 0),
    );

const CANCEL_BLOCKED: ReadonlySet<string> = new Set([
  "completed",
  "cancelled",
  "denied",
  "expired",
  "delivered",
]);

export function requestActions(r: Roles, request: LogRequest) {
  const requester = r.selfId !== "" && request.requesterId === r.selfId;
  const allowed = requester || mayManage(r) || mayApprove(r);
  return {
    cancel: allowed && !CANCEL_BLOCKED.has(request.status),
    complete:
      allowed &&
      (request.status === "delivered" ||
        request.status === "partially_delivered"),
    resubmit: requester && request.status === "clarification_required",
  };
}

/**
 * The decision form's answer: a quantity between nothing and the full
 * request is a partial approval; the full quantity is sent as 0, which the
 * server reads as "all of it".
 */
export function decisionParams(
  request: Pick<LogRequest, "id" | "quantity">,
  form: {
    quantity: number;
    substituteItemId: string;
    fulfillerId: string;
    note: string;
  },
) {
  const requested = num(request.quantity);
  const q = form.quantity;
  const partial = q > 0 && q < requested;
  return {
    id: request.id,
    decision: partial ? "partially_approved" : "approved",
    approvedQuantity: partial ? q : 0,
    substituteItemId: form.substituteItemId,
    fulfillerId: form.fulfillerId,
    note: form.note.trim(),
  };
}

/** One-click decisions: approve all of it, deny, or ask for clarification. */
export const quickDecision = (id: string, decision: string) => ({
  id,
  decision,
  approvedQuantity: 0,
  substituteItemId: "",
  fulfillerId: "",
  note: "",
});

export const itemAvailable = (rows: StockRow[], itemId: string) =>
  rows
    .filter((r) => r.item.id === itemId)
    .reduce((sum, r) => sum + r.available, 0);

/** Every participant account of the snapshot, once. */
export const participantAccounts = (
  participations: { accountId: string }[],
): string[] => [...new Set(participations.map((p) => p.accountId))];

export function newRequestReady(form: {
  quantity: number;
  itemId: string;
  category: string;
}): boolean {
  return (
    form.quantity > 0 && (form.itemId !== "" || form.category.trim() !== "")
  );
}

// ---- transfers ---------------------------------------------------------------

const STAGES = TRANSFER_STAGES as readonly string[];

export function transferProgress(status: string): number {
  const at = STAGES.indexOf(status);
  return at < 0 ? 0 : Math.round((at / 9) * 100);
}

export interface TransferOffer {
  /** The next stage to advance to, when the transfer is before verification. */
  advance: string | null;
  verify: boolean;
  cancel: boolean;
  lost: boolean;
}

export function transferOffer(status: string): TransferOffer {
  const at = STAGES.indexOf(status);
  return {
    advance:
      at >= 0 && at < STAGES.indexOf("verification") ? STAGES[at + 1]! : null,
    verify:
      status === "verification" ||
      status === "partial" ||
      status === "discrepancy",
    cancel: canMoveTransfer(status, "cancelled"),
    lost: canMoveTransfer(status, "lost"),
  };
}

export const mayWorkTransfer = (r: Roles, t: Transfer) =>
  mayManage(r) ||
  (r.selfId !== "" &&
    ((Array.isArray(t.crewIds) && t.crewIds.includes(r.selfId)) ||
      t.createdBy === r.selfId));

export const mayCreateTransfer = (r: Roles, reservations: Reservation[]) =>
  mayManage(r) ||
  (r.selfId !== "" && reservations.some((x) => x.assigneeId === r.selfId));

export interface OwedLine {
  reservationId: string;
  itemId: string;
  owed: number;
}

export const linesOf = (t: Transfer) => (Array.isArray(t.lines) ? t.lines : []);

export const owedLines = (t: Transfer): OwedLine[] =>
  linesOf(t)
    .map((l) => ({
      reservationId: l.reservationId,
      itemId: l.itemId,
      owed: num(l.quantity) - num(l.deliveredQuantity),
    }))
    .filter((l) => l.owed > 0);

/** The delivered list of a verification: what was typed, kept to 0..owed. */
export const deliveredList = (
  lines: OwedLine[],
  typed: Record<string, number>,
) =>
  lines.map((l) => {
    const v = typed[l.reservationId];
    const n = v === undefined || !Number.isFinite(v) ? l.owed : v;
    return {
      reservationId: l.reservationId,
      quantity: Math.min(l.owed, Math.max(0, n)),
    };
  });

/** Reservations a new transfer may carry: held, on no transfer yet, at the source. */
export function pickableReservations(
  l: Logistics,
  sourceLocationId: string,
): Reservation[] {
  const carried = new Set(
    l.transfers.flatMap((t) => linesOf(t).map((x) => x.reservationId)),
  );
  const positions = new Map(l.positions.map((p) => [p.id, p]));
  return l.reservations.filter(
    (r) =>
      releasable(r) &&
      !carried.has(r.id) &&
      (!sourceLocationId ||
        positions.get(r.positionId)?.locationId === sourceLocationId),
  );
}

export const sourceOfReservation = (l: Logistics, r: Reservation) =>
  l.positions.find((p) => p.id === r.positionId)?.locationId ?? "";

// ---- operations tab ----------------------------------------------------------

const NOT_PLANNED: ReadonlySet<string> = new Set([
  "completed",
  "archived",
  "cancelled",
  "aborted",
]);

export const planningOperations = (operations: Operation[]) =>
  operations.filter((o) => !NOT_PLANNED.has(o.status));

export const requirementReady = (form: {
  quantity: number;
  itemId: string;
  label: string;
}) => form.quantity > 0 && (form.itemId !== "" || form.label.trim() !== "");

// ---- history -------------------------------------------------------------------

/** The newest entries first, at most `limit`. */
export const newestFirst = <T extends { seq: number }>(
  entries: T[],
  limit = Infinity,
) =>
  [...entries]
    .sort((a, b) => b.seq - a.seq)
    .slice(0, limit === Infinity ? undefined : limit);

/** What a catalogue pick fills in on the item form. */
export function itemFromPick(hit: {
  id: string;
  name: string;
  kind: string;
  summary: Record<string, unknown>;
}): {
  name: string;
  category: string;
  catalogEntityId: string;
  tracking?: string;
  unitLabel?: string;
} {
  const itemType =
    typeof hit.summary.itemType === "string" ? hit.summary.itemType : "";
  if (hit.kind === "commodity")
    return {
      name: hit.name,
      category: "commodity",
      catalogEntityId: hit.id,
      tracking: "fungible",
      unitLabel: "SCU",
    };
  return {
    name: hit.name,
    category: itemType || hit.kind,
    catalogEntityId: hit.id,
  };
}

export const PICKABLE_KINDS = [
  "commodity",
  "item",
  "component",
  "weapon",
  "armor",
] as const;
