/**
 * The operations state as the pages hold it: a numbered snapshot of twenty
 * lists, kept as plain JSON records. Only the fields the screens read are
 * typed; everything else travels through untouched.
 */
import { OPS_LISTS, type OpsList, parseOpsRecord } from "../parse/ops";
import { isObject, list } from "../records";

export { OPS_LISTS, type OpsList } from "../parse/ops";

export type Obj = Record<string, unknown>;

export interface Operation extends Obj {
  id: string;
  name: string;
  kind: string;
  description: string;
  status: string;
  scheduledAt: string;
  startedAt: string;
  completedAt: string;
  tacticalBoardId: string;
  commanderId: string;
  autoStart: string;
  autoJoin: string;
  createdAt: string;
  revision: number;
}

export interface Unit extends Obj {
  id: string;
  operationId: string;
  name: string;
  kind: string;
  parentId: string;
  leaderId: string;
  supportRadius: number;
  position: number;
  createdAt: string;
  revision: number;
}

export interface Participation extends Obj {
  operationId: string;
  accountId: string;
  unitId: string;
  role: string;
  callsign: string;
  rsvp: string;
  checkedInAt: string;
  operationalState: string;
  stateChangedAt: string;
  stateSource: string;
  currentAssetId: string;
  currentAssetLabel: string;
  crewStation: string;
  fuelPct: number;
  ammoPct: number;
  hullPct: number;
  location: string;
  locationUpdatedAt: string;
  resourcesUpdatedAt: string;
  updatedAt: string;
  revision: number;
}

export interface CrewStation {
  station: string;
  accountId: string;
}

export interface EventAsset extends Obj {
  id: string;
  operationId: string;
  ownedAssetId: string;
  label: string;
  unitId: string;
  status: string;
  loadout: string;
  crew: CrewStation[];
  committedBy: string;
  revision: number;
}

export interface CommsGroup extends Obj {
  id: string;
  operationId: string;
  name: string;
  kind: string;
  unitId: string;
  channelId: string;
  memberIds: string[];
  openToAll: boolean;
  channelKind: string;
  source: string;
  autoJoin: string;
}

export interface RoomTemplate extends Obj {
  id: string;
  operationId: string;
  name: string;
  kind: string;
  channelKind: string;
  membership: string;
  unitId: string;
  appearsAt: string;
  retention: string;
  autoJoin: string;
  position: number;
}

export interface LifecycleEntry extends Obj {
  seq: number;
  operationId: string;
  at: string;
  actorId: string;
  kind: string;
  fromStatus: string;
  toStatus: string;
  reason: string;
  detail: string;
}

export interface TacticalRequest extends Obj {
  id: string;
  operationId: string;
  kind: string;
  requesterId: string;
  status: string;
  revision: number;
}

export interface OpsSnapshot {
  seq: number;
  operations: Operation[];
  units: Unit[];
  participations: Participation[];
  missions: Obj[];
  assetDefinitions: Obj[];
  orders: Obj[];
  requests: TacticalRequest[];
  commsGroups: CommsGroup[];
  qualifications: Obj[];
  memberQualifications: Obj[];
  eventAssets: EventAsset[];
  locations: Obj[];
  items: Obj[];
  positions: Obj[];
  logRequests: Obj[];
  reservations: Obj[];
  transfers: Obj[];
  requirements: Obj[];
  roomTemplates: RoomTemplate[];
  lifecycle: LifecycleEntry[];
}

export function emptySnapshot(): OpsSnapshot {
  const snapshot: Record<string, unknown> = { seq: 0 };
  for (const list of OPS_LISTS) snapshot[list] = [];
  return snapshot as unknown as OpsSnapshot;
}

/**
 * The server's answer laid over the empty snapshot: a list it leaves out (or
 * sends as something other than a list) is empty, and each list keeps the
 * records that read as one. Null for an answer without a numeric seq.
 * `dropped` hears how many records of a list were left out.
 */
export function snapshotFrom(
  answer: unknown,
  dropped?: (list: OpsList, count: number) => void,
): OpsSnapshot | null {
  if (!isObject(answer) || typeof answer.seq !== "number") return null;
  const snapshot = { ...emptySnapshot(), ...answer } as Record<string, unknown>;
  for (const name of OPS_LISTS) {
    const given = snapshot[name];
    const kept = list(given, (v) => parseOpsRecord(name, v));
    if (Array.isArray(given) && kept.length < given.length)
      dropped?.(name, given.length - kept.length);
    snapshot[name] = kept;
  }
  return snapshot as unknown as OpsSnapshot;
}
