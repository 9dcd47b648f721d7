// Everything the server knows, in memory: accounts and tokens, the community
// (roles, channels, messages, presence), the operations snapshot, the
// answers of the simple loads, positions, actions and voice. Handlers change
// it; the control API seeds it.
import { randomBytes } from "node:crypto";

import { catalogSeed } from "./catalog.mjs";
import { debriefOf } from "./debrief.mjs";
import { missionsOf } from "./missions.mjs";
import { seedCommunity } from "./community.mjs";
import { defaultSeed } from "./seed.mjs";
import { seedHangar } from "./hangar.mjs";
import { seedKnowledge } from "./knowledge.mjs";
import { seedTraining } from "./training.mjs";
import { emptySnapshot, LISTS, make, sameKey } from "./ops-records.mjs";

// Accounts by username, with a lookup by id: a seeded organisation's members
// are resolved by id tens of thousands at a time, and a scan each would make
// that quadratic. The id index is rebuilt on the first lookup after a change,
// the earliest account with an id winning as a scan would have it.
class Accounts extends Map {
  #byId = null;

  set(username, account) {
    this.#byId = null;
    return super.set(username, account);
  }

  delete(username) {
    this.#byId = null;
    return super.delete(username);
  }

  clear() {
    this.#byId = null;
    super.clear();
  }

  byId(id) {
    if (!this.#byId) {
      this.#byId = new Map();
      for (const account of this.values())
        if (!this.#byId.has(account.id)) this.#byId.set(account.id, account);
    }
    return this.#byId.get(id) ?? null;
  }
}

export function createStore() {
  const seed = defaultSeed();
  const store = {
    // sign-in
    registration: "open", // "open" | "invite" | "closed"
    invites: new Map(), // code → uses left
    maxMembers: Infinity,
    accountStoreAvailable: true,
    accounts: new Accounts(), // username → account
    tokens: new Map(), // token → { accountId, device, expired }
    sessions: new Map(), // session id → { accountId }
    // community
    info: seed.info,
    roles: seed.roles,
    categories: seed.categories,
    channels: seed.channels,
    messages: new Map(seed.channels.map((c) => [c.id, []])),
    readMarks: new Map(), // `${accountId} ${channelId}` → count of messages read
    presences: new Map(), // accountId → presence
    // operations and the rest
    ops: seed.ops,
    loads: seed.loads,
    actions: null, // null: the actions made from the snapshot
    positions: new Map(), // operationId → { rows, shares: Map accountId → share }
    voice: null,
    idempotency: new Map(), // `${accountId} ${method} ${key}` → result
    counter: 0,
  };
  return store;
}

export function nextId(store, prefix) {
  store.counter += 1;
  return `${prefix}-${String(store.counter).padStart(4, "0")}`;
}

export function newToken() {
  return `tok_${randomBytes(18).toString("hex")}`;
}

export function accountById(store, id) {
  return store.accounts.byId(id);
}

export function publicAccount(account) {
  return {
    id: account.id,
    username: account.username,
    displayName: account.displayName,
  };
}

export function addAccount(
  store,
  { username, password, id, displayName, roleIds, disabled } = {},
) {
  const account = {
    id: id ?? nextId(store, "acc"),
    username,
    password,
    displayName: displayName ?? username,
    roleIds: roleIds ?? ["role-member"],
    disabled: Boolean(disabled),
  };
  store.accounts.set(username.toLowerCase(), account);
  return account;
}

export function capabilitiesOf(store, account) {
  const caps = new Set();
  for (const role of store.roles) {
    if (account.roleIds.includes(role.id))
      for (const c of role.capabilities ?? []) caps.add(c);
  }
  return [...caps];
}

// Applies one operations change to the server's own copy. The pages' own
// reducer rules (what an archived operation removes, and so on) are theirs.
export function applyOp(snapshot, op) {
  if (op.type === "ledger") return;
  if (op.type === "lifecycle") {
    snapshot.lifecycle.push(op.entry);
    return;
  }
  const upsert = op.type.startsWith("upsert");
  const suffix = op.type.slice(6); // after "upsert" or "remove"
  const entry = LISTS.find((l) => l.suffix === suffix);
  if (!entry) throw new Error(`unknown op type ${op.type}`);
  const list = snapshot[entry.list];
  if (upsert) {
    const record = op[entry.dataKey];
    const at = list.findIndex((r) => sameKey(entry.list, r, record));
    if (at < 0) list.push(record);
    else list[at] = record;
  } else {
    const at = list.findIndex((r) => sameKey(entry.list, r, op));
    if (at >= 0) list.splice(at, 1);
  }
}

// Seeds lay data over the store: given members replace what was there.
export function seedStore(store, data = {}) {
  for (const account of data.accounts ?? []) addAccount(store, account);
  if (data.registration !== undefined) store.registration = data.registration;
  for (const [code, uses] of Object.entries(data.invites ?? {}))
    store.invites.set(code, uses);
  if (data.maxMembers !== undefined)
    store.maxMembers = data.maxMembers ?? Infinity;
  if (data.accountStoreAvailable !== undefined)
    store.accountStoreAvailable = data.accountStoreAvailable;
  for (const key of ["info", "roles", "categories"])
    if (data[key]) store[key] = data[key];
  if (data.channels) {
    store.channels = data.channels;
    for (const c of data.channels)
      if (!store.messages.has(c.id)) store.messages.set(c.id, []);
  }
  for (const message of data.messages ?? []) {
    const list = store.messages.get(message.channelId) ?? [];
    list.push({
      id: nextId(store, "msg"),
      authorId: "",
      body: "",
      sentAt: new Date().toISOString(),
      editedAt: null,
      reactions: [],
      attachments: [],
      replyToId: null,
      ...message,
    });
    store.messages.set(message.channelId, list);
  }
  for (const p of data.presences ?? []) store.presences.set(p.userId, p);
  if (data.ops) {
    // Records given per list are completed with the sample's defaults, so a
    // test names only what it cares about.
    const snapshot = emptySnapshot();
    snapshot.seq = data.ops.seq ?? store.ops.seq;
    for (const { list, record } of LISTS) {
      snapshot[list] = (data.ops[list] ?? []).map((r) => make[record](r));
    }
    store.ops = snapshot;
  }
  if (data.loads) Object.assign(store.loads, data.loads);
  if (data.actions !== undefined) store.actions = data.actions;
  if (data.positions) {
    for (const [operationId, rows] of Object.entries(data.positions)) {
      positionsOf(store, operationId).rows = rows;
    }
  }
  if (data.voice !== undefined) store.voice = data.voice;
  if (data.catalog) store.catalog = { ...catalogSeed(), ...data.catalog };
  if (data.missionHistory)
    missionsOf(store).history = data.missionHistory.map((m) => make.mission(m));
  if (data.debriefCap !== undefined) debriefOf(store).cap = data.debriefCap;
  if (data.knowledge) seedKnowledge(store, data.knowledge);
  if (data.training) seedTraining(store, data.training);
  if (data.hangar) seedHangar(store, data.hangar);
  seedCommunity(store, data);
}

export function positionsOf(store, operationId) {
  if (!store.positions.has(operationId)) {
    store.positions.set(operationId, {
      rows: [],
      shares: new Map(),
      denied: null,
    });
  }
  return store.positions.get(operationId);
}
