/**
 * The logistics records of the operations snapshot with the fields the
 * logistics screens read. They arrive as plain JSON; a missing field reads
 * as empty text or 0 through the helpers below.
 */
import type { Obj, OpsSnapshot } from "../ops/snapshot";
import { isObject } from "../records";

export interface Item extends Obj {
  id: string;
  name: string;
  category: string;
  tracking: string;
  unitLabel: string;
  ownerKind: string;
  ownerId: string;
  availability: string;
  lowStock: number;
  notes: string;
  catalogEntityId: string;
}

export interface Location extends Obj {
  id: string;
  name: string;
  kind: string;
  parentId: string;
  archived: boolean;
}

export interface Position extends Obj {
  id: string;
  itemId: string;
  locationId: string;
  custodianId: string;
  quantity: number;
  reserved: number;
  checkedOut: number;
  status: string;
  updatedAt: string;
}

export interface LogRequest extends Obj {
  id: string;
  operationId: string;
  requirementId: string;
  kind: string;
  itemId: string;
  category: string;
  quantity: number;
  neededBy: string;
  destinationLocationId: string;
  priority: string;
  notes: string;
  substitutesOk: boolean;
  requesterId: string;
  status: string;
  approvedQuantity: number;
  approverId: string;
  decisionNote: string;
  fulfillerId: string;
  createdAt: string;
  updatedAt: string;
}

export interface Reservation extends Obj {
  id: string;
  requestId: string;
  positionId: string;
  itemId: string;
  quantity: number;
  destinationLocationId: string;
  assigneeId: string;
  operationId: string;
  status: string;
}

export interface TransferLine {
  reservationId: string;
  itemId: string;
  quantity: number;
  deliveredQuantity: number;
}

export interface Transfer extends Obj {
  id: string;
  operationId: string;
  sourceLocationId: string;
  destinationLocationId: string;
  carrierAssetId: string;
  carrierLabel: string;
  crewIds: string[];
  escortUnitId: string;
  status: string;
  notes: string;
  eta: string;
  lines: TransferLine[];
  createdBy: string;
  updatedAt: string;
}

export interface Requirement extends Obj {
  id: string;
  operationId: string;
  itemId: string;
  category: string;
  label: string;
  quantity: number;
  priority: string;
  stagingLocationId: string;
}

export interface LedgerEntry {
  seq: number;
  action: string;
  itemId: string;
  quantityBefore: number;
  quantityAfter: number;
  reason: string;
  actorId: string;
  at: string;
}

export interface ReadinessRow {
  requirement: Requirement;
  state: string;
  missing: number;
  requested: number;
  approved: number;
  reserved: number;
  inTransit: number;
  staged: number;
  disputed: number;
}

export interface ReadinessReport {
  ratio: number;
  rows: ReadinessRow[];
}

/** The snapshot's logistics lists, typed. */
export interface Logistics {
  locations: Location[];
  items: Item[];
  positions: Position[];
  logRequests: LogRequest[];
  reservations: Reservation[];
  transfers: Transfer[];
  requirements: Requirement[];
}

export const logisticsOf = (s: OpsSnapshot): Logistics => ({
  locations: s.locations as Location[],
  items: s.items as Item[],
  positions: s.positions as Position[],
  logRequests: s.logRequests as LogRequest[],
  reservations: s.reservations as Reservation[],
  transfers: s.transfers as Transfer[],
  requirements: s.requirements as Requirement[],
});

export const num = (v: unknown): number =>
  typeof v === "number" && Number.isFinite(v) ? v : 0;
export const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** A ledger answer's entries; anything unreadable is left out. */
export function ledgerFrom(answer: unknown): LedgerEntry[] {
  if (!isObject(answer) || !Array.isArray(answer.entries)) return [];
  return answer.entries.filter(isObject).map((e) => ({
    seq: num(e.seq),
    action: str(e.action),
    itemId: str(e.itemId),
    quantityBefore: num(e.quantityBefore),
    quantityAfter: num(e.quantityAfter),
    reason: str(e.reason),
    actorId: str(e.actorId),
    at: str(e.at),
  }));
}

/** A readiness answer, or null when it is not one. */
export function readinessFrom(answer: unknown): ReadinessReport | null {
  if (!isObject(answer) || !Array.isArray(answer.rows)) return null;
  const rows = answer.rows
    .filter((r): r is Obj => isObject(r) && isObject(r.requirement))
    .map((r) => ({
      requirement: r.requirement as Requirement,
      state: str(r.state),
      missing: num(r.missing),
      requested: num(r.requested),
      approved: num(r.approved),
      reserved: num(r.reserved),
      inTransit: num(r.inTransit),
      staged: num(r.staged),
      disputed: num(r.disputed),
    }));
  return { ratio: num(answer.ratio), rows };
}

/** A history answer: the closed requests and transfers. */
export function historyFrom(answer: unknown): {
  requests: LogRequest[];
  transfers: Transfer[];
} {
  if (!isObject(answer)) return { requests: [], transfers: [] };
  return {
    requests: (Array.isArray(answer.requests)
      ? answer.requests.filter(isObject)
      : []) as LogRequest[],
    transfers: (Array.isArray(answer.transfers)
      ? answer.transfers.filter(isObject)
      : []) as Transfer[],
  };
}
