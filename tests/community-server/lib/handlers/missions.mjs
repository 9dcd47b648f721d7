// ops.mission.*: posting, editing, joining and leaving missions, and the
// paged history of closed ones. Status and progress are guarded writes in
// ops.mjs. Every change goes out as an "opsEvent" like any other.
import { badRequest, notFound, RpcError } from "../errors.mjs";
import { make } from "../state/ops-records.mjs";
import { missionHistory } from "../state/missions.mjs";
import { nextId } from "../state/store.mjs";

const FIELDS = [
  "title",
  "kind",
  "description",
  "system",
  "location",
  "risk",
  "reward",
  "teamSlots",
  "expiresAt",
  "operationId",
  "commsChannelId",
];

function pick(params) {
  const out = {};
  for (const f of FIELDS) if (params?.[f] !== undefined) out[f] = params[f];
  return out;
}

function find(store, id) {
  const mission = store.ops.missions.find((m) => m.id === id);
  if (!mission) throw notFound("mission");
  return mission;
}

function save(pushOps, mission) {
  const next = {
    ...mission,
    revision: mission.revision + 1,
    updatedAt: new Date().toISOString(),
  };
  pushOps({ type: "upsertMission", mission: next });
  return next;
}

export const methods = {
  "ops.mission.create": (params, { store, account, pushOps }) => {
    if (!params?.title || typeof params.title !== "string")
      throw badRequest("title: required");
    const now = new Date().toISOString();
    const mission = make.mission({
      ...pick(params),
      id: nextId(store, "mis"),
      status: "available",
      progress: 0,
      leaderId: account.id,
      members: [{ accountId: account.id, role: "", joinedAt: now }],
      activatedAt: "",
      completedAt: "",
      createdBy: account.id,
      createdAt: now,
      updatedAt: now,
      revision: 1,
    });
    pushOps({ type: "upsertMission", mission });
    return mission;
  },
  "ops.mission.update": (params, { store, pushOps }) =>
    save(pushOps, { ...find(store, params?.id), ...pick(params) }),
  "ops.mission.join": (params, { store, account, pushOps }) => {
    const mission = find(store, params?.id);
    if (mission.members.some((m) => m.accountId === account.id)) return mission;
    if (mission.teamSlots > 0 && mission.members.length >= mission.teamSlots)
      throw new RpcError(409, "mission team is full");
    const member = {
      accountId: account.id,
      role: params.role ?? "",
      joinedAt: new Date().toISOString(),
    };
    return save(pushOps, { ...mission, members: [...mission.members, member] });
  },
  "ops.mission.leave": (params, { store, account, pushOps }) => {
    const mission = find(store, params?.id);
    const members = mission.members.filter((m) => m.accountId !== account.id);
    if (mission.leaderId === account.id && members.length > 0)
      throw new RpcError(409, "the leader cannot leave while others remain");
    return save(pushOps, { ...mission, members });
  },
  "ops.mission.delete": (params, { store, pushOps }) => {
    find(store, params?.id);
    pushOps({ type: "removeMission", id: params.id });
    return { ok: true };
  },
  // Pages of closed missions; the cursor is the id of the last one sent.
  "ops.mission.history": (params, { store }) => {
    const limit = Math.max(1, Math.min(200, Number(params?.limit) || 50));
    const all = missionHistory(store);
    const before = params?.before ?? "";
    const start = before ? all.findIndex((m) => m.id === before) + 1 : 0;
    const page = start > 0 || !before ? all.slice(start, start + limit) : [];
    const exhausted = start + limit >= all.length || page.length === 0;
    return {
      missions: structuredClone(page),
      nextBefore: page.length > 0 ? page[page.length - 1].id : "",
      exhausted,
    };
  },
};
