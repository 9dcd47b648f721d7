// ops.profile.* (the member's operational profile), ops.hangar.upsert and
// .remove (the owned assets), ops.assetDefinition.create. A save carrying a
// non-empty `expectedUpdatedAt` that no longer matches is refused with 409,
// but only while the server lists the feature "profilePrecondition"; an older
// server without it saves whatever it is sent.
import { badRequest, notFound, RpcError } from "../errors.mjs";
import { make } from "../state/ops-records.mjs";
import { PROFILE_FIELDS, profileOf, stamp } from "../state/profile.mjs";
import { accountById, nextId } from "../state/store.mjs";
import { hangarOf } from "./ops-plan.mjs";

const text = (v) => (typeof v === "string" ? v : "");
const LIMITS = {
  callsign: 40,
  preferredRole: 60,
  handle: 60,
  bio: 1000,
  voiceLineName: 120,
  declaredFleet: 80,
  preferredLoadout: 120,
};
const VISIBILITY = ["private", "org", "public"];
const AVAILABILITY = [
  "private",
  "visible",
  "by_request",
  "for_operations",
  "always",
];
const STATUS = [
  "ready",
  "damaged",
  "destroyed",
  "claiming",
  "loaned",
  "unknown",
];

const guarded = (store) =>
  (store.info.features ?? []).includes("profilePrecondition");

export const methods = {
  // Another member's profile when `accountId` names one; null for an unknown id.
  "ops.profile.get": (params, { store, account }) => {
    const id =
      typeof params?.accountId === "string" ? params.accountId : account.id;
    const owner = id === account.id ? account : accountById(store, id);
    return owner ? structuredClone(profileOf(store, owner)) : null;
  },
  "ops.profile.set": (params, { store, account }) => {
    const profile = profileOf(store, account);
    const expected = text(params?.expectedUpdatedAt);
    if (guarded(store) && expected !== "" && expected !== profile.updatedAt)
      throw new RpcError(
        409,
        "Your profile was changed elsewhere since you opened it. Reload it and try again.",
        "conflict",
      );
    for (const f of PROFILE_FIELDS) {
      if (params?.[f] === undefined) continue;
      const value = text(params[f]);
      if (LIMITS[f] && value.length > LIMITS[f])
        throw badRequest(`${f} is longer than ${LIMITS[f]} characters`);
      profile[f] = value;
    }
    if (!VISIBILITY.includes(profile.visibility))
      throw badRequest("unknown visibility");
    profile.updatedAt = stamp(store);
    return structuredClone(profile);
  },
  "ops.hangar.upsert": (params, { store, account }) => {
    const list = hangarOf(store, account.id);
    const definitionId = text(params?.definitionId);
    const definition = store.ops.assetDefinitions.find(
      (d) => d.id === definitionId,
    );
    if (!definition) throw notFound("asset definition");
    const fields = {
      definitionId,
      definitionName: definition.name,
      nickname: text(params.nickname).slice(0, 60),
      serial: text(params.serial).slice(0, 60),
      visibility: VISIBILITY.includes(params.visibility)
        ? params.visibility
        : "org",
      availability: AVAILABILITY.includes(params.availability)
        ? params.availability
        : "visible",
      status: STATUS.includes(params.status) ? params.status : "ready",
      loadout: text(params.loadout).slice(0, 200),
      notes: text(params.notes).slice(0, 400),
    };
    if (params.id) {
      const found = list.find((a) => a.id === params.id);
      if (!found) throw notFound("owned asset");
      Object.assign(found, fields);
      return structuredClone(found);
    }
    const asset = {
      id: nextId(store, "own"),
      ownerId: account.id,
      contributable: true,
      ...fields,
    };
    list.push(asset);
    return structuredClone(asset);
  },
  "ops.hangar.remove": (params, { store, account }) => {
    const list = hangarOf(store, account.id);
    const at = list.findIndex((a) => a.id === params?.id);
    if (at < 0) throw notFound("owned asset");
    list.splice(at, 1);
    return { removed: true };
  },
  "ops.assetDefinition.create": (params, { store, account, pushOps }) => {
    const name = text(params?.name).trim();
    if (!name) throw badRequest("a definition needs a name");
    const crewMin = Math.max(0, Number(params.crewMin) || 0);
    const definition = make.assetDefinition({
      id: nextId(store, "def"),
      name: name.slice(0, 120),
      manufacturer: text(params.manufacturer).slice(0, 60),
      kind: text(params.kind) || "ship",
      class: text(params.class).slice(0, 60),
      crewMin,
      crewMax: Math.max(crewMin, Number(params.crewMax) || 0),
      cargoCapacity: Number(params.cargoCapacity) || 0,
      catalogEntityId: text(params.catalogEntityId),
      createdBy: account.id,
    });
    pushOps({ type: "upsertAssetDefinition", definition });
    return structuredClone(definition);
  },
};
