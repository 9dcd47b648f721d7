// packs.*: preview, install, uninstall and export of operation packs. A
// manifest is data only: it is parsed, checked against the store for
// conflicts and turned into ordinary records; nothing in it runs. Installs
// go out as "packsChanged", and each area's own change event follows.
import { badRequest, RpcError } from "../errors.mjs";
import { automationOf } from "../state/automation.mjs";
import { knowledgeOf, makeDoc } from "../state/knowledge.mjs";
import { make } from "../state/ops-records.mjs";
import { integrityOf, packsOf } from "../state/packs.mjs";
import { capabilitiesOf, nextId } from "../state/store.mjs";
import { makeTrack, trainingOf } from "../state/training.mjs";

const SCHEMA = "corvalen.pack/1";
const label = (key, args = {}) => ({ key, args });
const list = (v) =>
  Array.isArray(v) ? v.filter((x) => x && typeof x === "object") : [];

function requireManager(store, account) {
  const caps = capabilitiesOf(store, account);
  if (!caps.includes("administrator") && !caps.includes("manageOperations"))
    throw new RpcError(403, "packs are for operations leaders");
}

function parse(text) {
  let manifest;
  try {
    manifest = JSON.parse(String(text ?? ""));
  } catch {
    throw badRequest("manifest is not valid JSON");
  }
  if (!manifest || typeof manifest !== "object" || manifest.schema !== SCHEMA)
    throw badRequest(`manifest: schema must be ${SCHEMA}`);
  return manifest;
}

function contentsOf(manifest) {
  const c = manifest.contents ?? {};
  return {
    qualifications: list(c.qualifications),
    operations: list(c.operations),
    knowledge: list(c.knowledge),
    tracks: list(c.tracks),
    automation: list(c.automation),
  };
}

function preview(store, manifest) {
  const c = contentsOf(manifest);
  const errors = [];
  const integrityOk =
    !manifest.integrity ||
    manifest.integrity === integrityOf(manifest.contents);
  if (!integrityOk) errors.push(label("pack.err.integrity"));
  if (
    packsOf(store).installs.some(
      (p) =>
        p.packId === manifest.id &&
        p.version === manifest.version &&
        p.status === "installed",
    )
  )
    errors.push(label("pack.err.alreadyInstalled"));
  const taken = (names, name) =>
    names.some((n) => n.toLowerCase() === String(name ?? "").toLowerCase());
  const conflicts = [
    ...c.qualifications
      .filter((q) =>
        taken(
          store.ops.qualifications.map((x) => x.name),
          q.name,
        ),
      )
      .map((q) => label("pack.conflict.qualification", { name: q.name })),
    ...c.operations
      .filter((o) =>
        taken(
          store.ops.operations.map((x) => x.name),
          o.name,
        ),
      )
      .map((o) => label("pack.conflict.operation", { name: o.name })),
    ...c.knowledge
      .filter((d) =>
        taken(
          knowledgeOf(store).docs.map((x) => x.title),
          d.title,
        ),
      )
      .map((d) => label("pack.conflict.knowledge", { name: d.title })),
    ...c.tracks
      .filter((t) =>
        taken(
          trainingOf(store).tracks.map((x) => x.name),
          t.name,
        ),
      )
      .map((t) => label("pack.conflict.track", { name: t.name })),
  ];
  const warnings = [
    label("pack.warn.unsigned"),
    ...c.automation.map((r) =>
      label("pack.warn.automationDisabled", { name: r.name }),
    ),
  ];
  const creates = [
    ...c.qualifications.map((q) => ({ kind: "qualification", name: q.name })),
    ...c.operations.flatMap((o) => [
      { kind: "operation", name: o.name },
      ...list(o.units).map((u) => ({ kind: "unit", name: u.name })),
    ]),
    ...c.knowledge.map((d) => ({ kind: "knowledge", name: d.title })),
    ...c.tracks.map((t) => ({ kind: "track", name: t.name })),
    ...c.automation.map((r) => ({ kind: "automation", name: r.name })),
  ];
  return {
    packId: String(manifest.id ?? ""),
    version: String(manifest.version ?? ""),
    integrityOk,
    signed: false,
    capabilitiesRequired: ["manageOperations"],
    errors,
    conflicts,
    warnings,
    creates,
    reuses: [],
  };
}

function install(ctx, manifest) {
  const { store, account, emit, pushOps } = ctx;
  const c = contentsOf(manifest);
  const now = new Date().toISOString();
  const created = [];
  for (const q of c.qualifications) {
    const qualification = make.qualification({
      id: `qual_${crypto.randomUUID()}`,
      name: String(q.name ?? ""),
      category: String(q.category ?? ""),
      createdAt: now,
      updatedAt: now,
    });
    pushOps({ type: "upsertQualification", qualification });
    created.push({
      kind: "qualification",
      id: qualification.id,
      name: qualification.name,
    });
  }
  for (const o of c.operations) {
    const operation = make.operation({
      id: nextId(store, "op"),
      name: String(o.name ?? ""),
      kind: String(o.kind ?? ""),
      description: String(o.description ?? ""),
      status: "draft",
      scheduledAt: "",
      commanderId: account.id,
      createdBy: account.id,
      createdAt: now,
      updatedAt: now,
    });
    pushOps({ type: "upsertOperation", operation });
    created.push({ kind: "operation", id: operation.id, name: operation.name });
    list(o.units).forEach((u, position) => {
      const unit = make.unit({
        id: nextId(store, "unit"),
        operationId: operation.id,
        name: String(u.name ?? ""),
        kind: String(u.kind ?? "squadron"),
        leaderId: "",
        position,
        createdAt: now,
        updatedAt: now,
      });
      pushOps({ type: "upsertUnit", unit });
      created.push({ kind: "unit", id: unit.id, name: unit.name });
    });
  }
  for (const d of c.knowledge) {
    const doc = makeDoc({
      ...d,
      id: nextId(store, "doc"),
      status: "draft",
      authorId: account.id,
      updatedBy: account.id,
      publishedRevision: 0,
      revision: 1,
    });
    knowledgeOf(store).docs.push(doc);
    knowledgeOf(store).revisions.set(doc.id, [
      {
        revision: 1,
        status: "draft",
        at: now,
        by: account.id,
        title: doc.title,
        body: doc.body,
      },
    ]);
    created.push({ kind: "knowledge", id: doc.id, name: doc.title });
  }
  for (const t of c.tracks) {
    const track = makeTrack({
      ...t,
      id: nextId(store, "trk"),
      steps: list(t.steps).map((s) => ({
        evidenceRequired: false,
        kind: "checklist",
        description: "",
        ...s,
        id: nextId(store, "step"),
      })),
    });
    trainingOf(store).tracks.push(track);
    created.push({ kind: "track", id: track.id, name: track.name });
  }
  for (const r of c.automation) {
    const rule = {
      id: nextId(store, "rule"),
      name: String(r.name ?? ""),
      description: String(r.description ?? ""),
      status: "disabled",
      definition: r.definition ?? {},
      revision: 1,
      ownerId: account.id,
      executions: 0,
      packId: String(manifest.id ?? ""),
      pausedReason: "",
    };
    automationOf(store).rules.push(rule);
    created.push({ kind: "automation", id: rule.id, name: rule.name });
  }
  const record = {
    id: nextId(store, "inst"),
    name: String(manifest.name ?? manifest.id ?? ""),
    packId: String(manifest.id ?? ""),
    version: String(manifest.version ?? ""),
    publisher: String(manifest.publisher ?? ""),
    status: "installed",
    signed: false,
    installedBy: account.id,
    installedAt: now,
    created,
    reused: [],
    localOverrides: [],
    failure: "",
  };
  packsOf(store).installs.push(record);
  for (const type of [
    "knowledgeChanged",
    "trainingChanged",
    "automationChanged",
    "packsChanged",
  ])
    emit(null, { type });
  return record;
}

function exported(store, p) {
  const ids = (v) => (Array.isArray(v) ? v : []);
  const operations = store.ops.operations
    .filter((o) => ids(p.operationIds).includes(o.id))
    .map((o) => ({
      name: o.name,
      kind: o.kind,
      description: o.description,
      units: store.ops.units
        .filter((u) => u.operationId === o.id)
        .map((u) => ({ name: u.name, kind: u.kind })),
      roomTemplates: [],
      requirements: [],
      logisticsRequirements: [],
    }));
  const contents = {
    qualifications: [],
    operations,
    knowledge: knowledgeOf(store)
      .docs.filter((d) => ids(p.knowledgeIds).includes(d.id))
      .map(({ title, kind, summary, body, tags, requiresAck, visibility }) => ({
        title,
        kind,
        summary,
        body,
        tags,
        requiresAck,
        visibility,
      })),
    tracks: trainingOf(store)
      .tracks.filter((t) => ids(p.trackIds).includes(t.id))
      .map(({ name, description, validityDays, steps }) => ({
        name,
        description,
        validityDays,
        steps: steps.map(({ id, ...s }) => s),
      })),
    automation: automationOf(store)
      .rules.filter((r) => ids(p.ruleIds).includes(r.id))
      .map(({ name, description, definition }) => ({
        name,
        description,
        definition,
      })),
  };
  return {
    schema: SCHEMA,
    id: p.id,
    name: p.name,
    version: p.version,
    publisher: p.publisher,
    contents,
    integrity: integrityOf(contents),
  };
}

export const methods = {
  "packs.installs": (_p, { store }) => structuredClone(packsOf(store).installs),
  "packs.preview": (p, { store, account }) => {
    requireManager(store, account);
    return preview(store, parse(p?.manifest));
  },
  "packs.install": (p, ctx) => {
    requireManager(ctx.store, ctx.account);
    const manifest = parse(p?.manifest);
    const check = preview(ctx.store, manifest);
    if (check.errors.length > 0)
      throw new RpcError(
        409,
        `the pack cannot be installed: ${check.errors[0].key}`,
      );
    if (check.conflicts.length > 0 && p.acceptConflicts !== true)
      throw new RpcError(409, "the pack's conflicts were not accepted");
    return install(ctx, manifest);
  },
  "packs.uninstall": (p, { store, account, emit }) => {
    requireManager(store, account);
    const record = packsOf(store).installs.find((x) => x.id === p?.id);
    if (!record) throw new RpcError(404, "install not found");
    if (record.status !== "installed")
      throw new RpcError(409, "this pack is not installed");
    record.status = "uninstalled";
    const docs = knowledgeOf(store).docs;
    for (const c of record.created) {
      if (c.kind === "knowledge") {
        const doc = docs.find((d) => d.id === c.id);
        if (doc) doc.status = "archived";
      }
      if (c.kind === "track") {
        const track = trainingOf(store).tracks.find((t) => t.id === c.id);
        if (track) track.status = "archived";
      }
      if (c.kind === "automation")
        automationOf(store).rules = automationOf(store).rules.filter(
          (r) => r.id !== c.id,
        );
    }
    for (const type of [
      "knowledgeChanged",
      "trainingChanged",
      "automationChanged",
      "packsChanged",
    ])
      emit(null, { type });
    return null;
  },
  "packs.export": (p, { store, account }) => {
    requireManager(store, account);
    if (!p?.id || !p?.name || !p?.publisher)
      throw badRequest("id, name, publisher: required");
    return exported(store, p);
  },
};
