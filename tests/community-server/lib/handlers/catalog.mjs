// catalog.*: the reference catalogue. Reads for every member; providers,
// imports, snapshots, conflicts and sync runs for members who may manage the
// server. A sync run is a fixture: it reports "running" once, then succeeds
// (a dry run makes no snapshot). Changes go out as "catalogChanged" and
// "catalogSync" events.
import { badRequest, forbidden, notFound } from "../errors.mjs";
import { capabilitiesOf, nextId } from "../state/store.mjs";
import { catalogSeed } from "../state/catalog.mjs";

const text = (v) => (typeof v === "string" ? v : "");

function cat(store) {
  store.catalog ??= catalogSeed();
  return store.catalog;
}

function manager(store, account) {
  const caps = capabilitiesOf(store, account);
  if (!caps.includes("administrator") && !caps.includes("manageServer"))
    throw forbidden("you may not manage this server");
}

const changed = (emit) => emit(null, { type: "catalogChanged" });

function entity(c, id) {
  const found = c.entities.find((e) => e.id === id);
  if (!found) throw notFound("entity");
  return found;
}

const hit = (e) => ({
  id: e.id,
  name: e.name,
  kind: e.kind,
  manufacturer: e.manufacturer,
  summary: e.summary,
  openConflicts: e.openConflicts,
});

function parseBundle(bundle) {
  let parsed;
  try {
    parsed = JSON.parse(text(bundle));
  } catch {
    throw badRequest("the bundle is not valid JSON");
  }
  if (!parsed || typeof parsed !== "object" || !Array.isArray(parsed.entities))
    throw badRequest("a bundle needs a list of entities");
  return parsed;
}

function validation(bundle) {
  const perKind = {};
  for (const e of bundle.entities) perKind[e.kind] = (perKind[e.kind] ?? 0) + 1;
  return {
    patch: text(bundle.patch) || "4.1",
    providerId: text(bundle.providerId) || "manual",
    entities: bundle.entities.length,
    perKind,
    attribution: text(bundle.attribution),
  };
}

function advanceRuns(c, emit) {
  for (const run of c.runs) {
    // A seeded run marked `held` runs until the test seeds it finished.
    if (run.state !== "running" || run.held) continue;
    run.reads += 1;
    if (run.reads < 2) continue;
    run.state = "succeeded";
    run.records = 4;
    run.requests = 2;
    run.log.push("fetched 4 records", "done");
    if (!run.dryRun) {
      const snap = {
        id: `snap-${c.snapshots.length + 1}`,
        state: "candidate",
        patch: run.patch || "4.1",
        entityCount: 4,
        changedCount: 1,
        conflictCount: 0,
        providerId: run.providerId,
        createdAt: new Date().toISOString(),
        createdBy: run.startedBy,
      };
      c.snapshots.push(snap);
      run.snapshotId = snap.id;
    }
    emit(null, {
      type: "catalogSync",
      runId: run.id,
      providerId: run.providerId,
      state: run.state,
      snapshotId: run.snapshotId,
      error: "",
    });
  }
}

const publicRun = ({ reads, log, held, ...run }) => run;

export const methods = {
  "catalog.patches": (_, { store }) => cat(store).patches,
  "catalog.providers": (_, { store }) => cat(store).providers,
  "catalog.search": (params, { store }) => {
    const c = cat(store);
    const query = text(params?.query).trim().toLowerCase();
    const kinds = Array.isArray(params?.kinds) ? params.kinds : [];
    const matches = c.entities.filter(
      (e) =>
        (kinds.length === 0 || kinds.includes(e.kind)) &&
        (!query || `${e.name} ${e.manufacturer}`.toLowerCase().includes(query)),
    );
    const offset = Number(params?.offset) || 0;
    const limit = Number(params?.limit) || 50;
    return {
      hits: matches.slice(offset, offset + limit).map(hit),
      total: matches.length,
    };
  },
  "catalog.get": (params, { store }) => {
    const { summary, ...rest } = entity(cat(store), params?.id);
    return structuredClone(rest);
  },
  "catalog.relationships": (params, { store }) =>
    structuredClone(cat(store).relationships[text(params?.entityId)] ?? []),
  "catalog.prices": (params, { store }) => {
    const c = cat(store);
    const rows = c.prices
      .filter((p) => p.entityId === params?.entityId)
      .map(({ entityId, ...row }) => row);
    return { rows, patch: text(params?.patch) || "4.1" };
  },
  "catalog.coverage": (params, { store }) => {
    const c = cat(store);
    const totals = {};
    for (const e of c.entities) totals[e.kind] = (totals[e.kind] ?? 0) + 1;
    return {
      snapshotId: "snap-2",
      patch: text(params?.patch) || "4.1",
      totals,
      rows: [
        {
          kind: "ship",
          providerId: "scwiki",
          state: "covered",
          count: 4,
          note: "",
        },
        {
          kind: "commodity",
          providerId: "uex",
          state: "partial",
          count: 1,
          note: "catalog.warn.pricesUnresolved",
        },
        {
          kind: "ship",
          providerId: "uex",
          state: "not_provided",
          count: 0,
          note: "",
        },
      ],
    };
  },
  "catalog.snapshots": (_, { store, account }) => {
    manager(store, account);
    return structuredClone(cat(store).snapshots);
  },
  "catalog.conflicts": (params, { store, account }) => {
    manager(store, account);
    const state = text(params?.state) || "open";
    return cat(store)
      .conflicts.filter((f) => f.state === state)
      .map(({ state: _s, patch: _p, ...f }) => structuredClone(f));
  },
  "catalog.resolveConflict": (params, { store, account, emit }) => {
    manager(store, account);
    const c = cat(store);
    const conflict = c.conflicts.find((f) => f.id === params?.id);
    if (!conflict) throw notFound("conflict");
    conflict.state = "resolved";
    for (const e of c.entities)
      if (e.name === conflict.entityName)
        e.openConflicts = Math.max(0, e.openConflicts - 1);
    changed(emit);
    return { id: conflict.id, choice: text(params?.choice) };
  },
  "catalog.validate": (params, { store, account }) => {
    manager(store, account);
    return validation(parseBundle(params?.bundle));
  },
  "catalog.import": (params, { store, account, emit }) => {
    manager(store, account);
    const c = cat(store);
    const bundle = parseBundle(params?.bundle);
    const v = validation(bundle);
    let created = 0;
    let rejected = 0;
    for (const e of bundle.entities) {
      if (typeof e?.name !== "string" || typeof e?.kind !== "string") {
        rejected += 1;
        continue;
      }
      created += 1;
      const summary =
        e.summary && typeof e.summary === "object" ? e.summary : {};
      c.entities.push({
        id: nextId(store, "ent"),
        name: e.name,
        kind: e.kind,
        manufacturer: text(e.manufacturer),
        className: "",
        patch: v.patch,
        summary,
        fields: { ...summary },
        provenance: Object.keys(summary).map((field) => ({
          field,
          providerId: v.providerId,
          observedAt: new Date().toISOString(),
        })),
        aliases: [],
        openConflicts: 0,
        cigText: false,
      });
    }
    const promote = params?.promote === true;
    if (promote)
      for (const s of c.snapshots)
        if (s.state === "promoted") s.state = "superseded";
    const snap = {
      id: `snap-${c.snapshots.length + 1}`,
      state: promote ? "promoted" : "candidate",
      patch: v.patch,
      entityCount: c.entities.length,
      changedCount: created,
      conflictCount: 0,
      providerId: v.providerId,
      createdAt: new Date().toISOString(),
      createdBy: account.id,
    };
    c.snapshots.push(snap);
    changed(emit);
    return {
      snapshot: { id: snap.id, state: snap.state },
      created,
      updated: 0,
      unchanged: 0,
      rejected,
      conflictsOpened: 0,
      warnings: rejected > 0 ? ["catalog.warn.kindMismatch"] : [],
    };
  },
  "catalog.promote": (params, { store, account, emit }) => {
    manager(store, account);
    const c = cat(store);
    const snap = c.snapshots.find((s) => s.id === params?.id);
    if (!snap) throw notFound("snapshot");
    for (const s of c.snapshots)
      if (s.state === "promoted" && s.patch === snap.patch)
        s.state = "superseded";
    snap.state = "promoted";
    const patch = c.patches.find((p) => p.code === snap.patch);
    if (patch) patch.promotedSnapshotId = snap.id;
    changed(emit);
    return structuredClone(snap);
  },
  "catalog.reject": (params, { store, account, emit }) => {
    manager(store, account);
    const snap = cat(store).snapshots.find((s) => s.id === params?.id);
    if (!snap) throw notFound("snapshot");
    snap.state = "rejected";
    changed(emit);
    return structuredClone(snap);
  },
  "catalog.rollback": (params, { store, account, emit }) => {
    manager(store, account);
    const c = cat(store);
    const current = c.snapshots.find(
      (s) => s.state === "promoted" && s.patch === params?.patch,
    );
    if (!current) throw notFound("promoted snapshot");
    current.state = "rolled_back";
    const previous = c.snapshots
      .filter((s) => s.state === "superseded" && s.patch === params?.patch)
      .pop();
    if (previous) previous.state = "promoted";
    changed(emit);
    return { promoted: previous ? structuredClone(previous) : null };
  },
  "catalog.setProviderState": (params, { store, account, emit }) => {
    manager(store, account);
    const p = cat(store).providers.find((x) => x.id === params?.providerId);
    if (!p) throw notFound("provider");
    if (!["enabled", "disabled"].includes(params?.state))
      throw badRequest("unknown provider state");
    if (p.state === "gated")
      throw badRequest("this provider needs a recorded permission first");
    p.state = params.state;
    changed(emit);
    return structuredClone(p);
  },
  "catalog.setDefaultPatch": (params, { store, account, emit }) => {
    manager(store, account);
    const c = cat(store);
    if (!c.patches.some((p) => p.code === params?.code))
      throw notFound("patch");
    for (const p of c.patches) p.isDefault = p.code === params.code;
    changed(emit);
    return structuredClone(c.patches);
  },
  "catalog.setOverride": (params, { store, account }) => {
    manager(store, account);
    const e = entity(cat(store), params?.entityId);
    const field = text(params?.field);
    if (!field) throw badRequest("an override needs a field");
    e.provenance = e.provenance.filter(
      (p) => !(p.field === field && p.providerId === "override"),
    );
    if (params.value === null) {
      delete e.fields[field];
    } else {
      e.fields[field] = params.value;
      e.provenance.push({
        field,
        providerId: "override",
        observedAt: new Date().toISOString(),
      });
    }
    const { summary, ...rest } = e;
    return structuredClone(rest);
  },
  "catalog.export": (params, { store, account }) => {
    manager(store, account);
    const c = cat(store);
    return {
      patch: text(params?.patch),
      entities: c.entities.map(({ summary, ...rest }) => rest),
    };
  },
  "catalog.resolve": (params, { store }) => {
    const found = cat(store).entities.find((e) =>
      e.aliases.some(
        (a) =>
          a.providerId === params?.providerId &&
          a.keyKind === params?.keyKind &&
          a.key === params?.key,
      ),
    );
    return found ? hit(found) : null;
  },
  // Whether a secret is set, and its last characters; never the secret.
  "catalog.providerSecret": (params, { store, account }) => {
    manager(store, account);
    return structuredClone(
      cat(store).secrets[text(params?.providerId)] ?? {
        configured: false,
        hint: "",
      },
    );
  },
  "catalog.providerPermission": (params, { store, account }) => {
    manager(store, account);
    return {
      permission: structuredClone(
        cat(store).permissions[text(params?.providerId)] ?? null,
      ),
    };
  },
  "catalog.sync": (params, { store, account }) => {
    manager(store, account);
    const c = cat(store);
    if (!c.httpEnabled)
      throw badRequest("network providers are off on this server");
    if (c.runs.some((r) => r.state === "running"))
      throw badRequest("a sync is already running");
    const run = {
      id: nextId(store, "run"),
      state: "running",
      dryRun: params?.dryRun === true,
      providerId: text(params?.providerId),
      patch: text(params?.patch),
      requests: 0,
      records: 0,
      startedAt: new Date().toISOString(),
      startedBy: account.id,
      error: "",
      snapshotId: "",
      warnings: [],
      reads: 0,
      log: ["started"],
    };
    c.runs.unshift(run);
    return publicRun(run);
  },
  "catalog.syncCancel": (params, { store, account }) => {
    manager(store, account);
    const run = cat(store).runs.find((r) => r.id === params?.id);
    if (!run) throw notFound("sync run");
    if (run.state === "running") {
      run.state = "cancelled";
      run.log.push("cancelled");
    }
    return publicRun(run);
  },
  "catalog.syncRunLog": (params, { store, account }) => {
    manager(store, account);
    const run = cat(store).runs.find((r) => r.id === params?.id);
    if (!run) throw notFound("sync run");
    return { id: run.id, log: [...run.log] };
  },
  "catalog.syncRuns": (params, { store, account, emit }) => {
    manager(store, account);
    const c = cat(store);
    advanceRuns(c, emit);
    const limit = Number(params?.limit) || 20;
    return {
      runs: c.runs
        .filter(
          (r) => !params?.providerId || r.providerId === params.providerId,
        )
        .slice(0, limit)
        .map(publicRun),
      httpEnabled: c.httpEnabled,
    };
  },
  "catalog.autoRefresh": (params, { store, account }) => {
    manager(store, account);
    const c = cat(store);
    const id = text(params?.providerId);
    if (params?.set === true) {
      c.autoRefresh[id] = {
        enabled: params.enabled === true,
        everyHours: Number(params.everyHours) || 168,
      };
    }
    return structuredClone(
      c.autoRefresh[id] ?? { enabled: false, everyHours: 0 },
    );
  },
};
