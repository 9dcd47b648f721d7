/**
 * The operations snapshot's records as the server sends them. The fields
 * the screens read are read by their kind: a text or number field of the
 * wrong kind is left out, as if the server had not sent it; a record whose
 * key is not a text is dropped.
 */
import { type Field, type Obj, isObject, list, shape, text } from "../records";

/** The snapshot's lists, each read by its own parser below. */
export const OPS_LISTS = [
  "operations",
  "units",
  "participations",
  "missions",
  "assetDefinitions",
  "orders",
  "requests",
  "commsGroups",
  "qualifications",
  "memberQualifications",
  "eventAssets",
  "locations",
  "items",
  "positions",
  "logRequests",
  "reservations",
  "transfers",
  "requirements",
  "roomTemplates",
  "lifecycle",
] as const;
export type OpsList = (typeof OPS_LISTS)[number];

type Spec = Record<string, Field>;

const fields = (textNames: string, numNames = "", more: Spec = {}): Spec => {
  const spec: Spec = {};
  for (const name of textNames.split(" ").filter(Boolean)) spec[name] = "text?";
  for (const name of numNames.split(" ").filter(Boolean)) spec[name] = "num?";
  return { ...spec, ...more };
};

/** What most records carry besides their own fields. */
const COMMON = "operationId name kind status label title accountId unitId";

function parseCrew(v: unknown) {
  return list(v, (c) =>
    isObject(c) && typeof c.accountId === "string"
      ? { station: text(c.station), accountId: c.accountId }
      : null,
  );
}

const SPECS: Record<OpsList, [key: string | null, spec: Spec]> = {
  operations: [
    "id",
    fields(
      `${COMMON} description scheduledAt startedAt completedAt tacticalBoardId commanderId autoStart autoJoin createdAt`,
      "revision",
    ),
  ],
  units: [
    "id",
    fields(
      `${COMMON} parentId leaderId createdAt`,
      "supportRadius position revision",
    ),
  ],
  participations: [
    "accountId",
    fields(
      `${COMMON} role callsign rsvp checkedInAt operationalState stateChangedAt stateSource currentAssetId currentAssetLabel crewStation location locationUpdatedAt resourcesUpdatedAt updatedAt`,
      "fuelPct ammoPct hullPct revision",
    ),
  ],
  missions: ["id", fields(`${COMMON} description`, "revision")],
  assetDefinitions: ["id", fields(COMMON, "revision")],
  orders: ["id", fields(`${COMMON} text priority`, "revision")],
  requests: ["id", fields(`${COMMON} requesterId`, "revision")],
  commsGroups: [
    "id",
    fields(`${COMMON} channelId channelKind source autoJoin`, "revision", {
      memberIds: "texts",
      openToAll: "bool",
    }),
  ],
  qualifications: ["id", fields(COMMON, "revision")],
  memberQualifications: [
    "accountId",
    fields(`${COMMON} qualificationId`, "revision"),
  ],
  eventAssets: [
    "id",
    fields(`${COMMON} ownedAssetId loadout committedBy`, "revision", {
      crew: parseCrew,
    }),
  ],
  locations: ["id", fields(COMMON, "revision")],
  items: ["id", fields(COMMON, "revision")],
  positions: ["id", fields(COMMON, "quantity revision")],
  logRequests: ["id", fields(COMMON, "quantity revision")],
  reservations: ["id", fields(COMMON, "quantity revision")],
  transfers: ["id", fields(COMMON, "revision")],
  requirements: ["id", fields(COMMON, "quantity revision")],
  roomTemplates: [
    "id",
    fields(
      `${COMMON} channelKind membership appearsAt retention autoJoin`,
      "position revision",
    ),
  ],
  lifecycle: [
    null,
    fields(
      `${COMMON} at actorId fromStatus toStatus reason detail`,
      "revision",
      {
        seq: "num",
      },
    ),
  ],
};

const PARSERS = Object.fromEntries(
  Object.entries(SPECS).map(([list, [key, spec]]) => [list, shape(spec, key)]),
) as Record<OpsList, (v: unknown) => Obj | null>;

/** One record of an operations list, or null when it cannot be one. */
export const parseOpsRecord = (list: OpsList, v: unknown): Obj | null =>
  PARSERS[list](v);
