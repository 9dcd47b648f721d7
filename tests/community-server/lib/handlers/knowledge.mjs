// knowledge.*: documents with revisions, status moves, supersede and
// acknowledgements. Every change goes out as a momentary "knowledgeChanged";
// a document published with acknowledgement also fires the automation
// trigger "knowledgePublished".
import { badRequest, notFound, RpcError } from "../errors.mjs";
import { knowledgeOf, makeDoc } from "../state/knowledge.mjs";
import { capabilitiesOf, nextId } from "../state/store.mjs";
import { fireTrigger } from "../state/automation.mjs";

const KINDS = ["briefing", "sop", "checklist", "reference"];
const MOVES = {
  draft: ["review", "published", "archived"],
  review: ["draft", "published", "archived"],
  published: ["archived"],
  archived: ["draft"],
  superseded: [],
};
const FIELDS = [
  "title",
  "kind",
  "summary",
  "body",
  "tags",
  "links",
  "requiresAck",
  "visibility",
];

const isManager = (store, account) => {
  const caps = capabilitiesOf(store, account);
  return caps.includes("administrator") || caps.includes("manageOperations");
};

function docOf(k, id) {
  const doc = k.docs.find((d) => d.id === id);
  if (!doc) throw notFound("document");
  return doc;
}

function fields(p) {
  if (!p || typeof p !== "object") throw badRequest("params: required");
  if (typeof p.title !== "string" || !p.title.trim())
    throw badRequest("title: required");
  if (p.kind !== undefined && !KINDS.includes(p.kind))
    throw badRequest("kind: unknown");
  const out = {};
  for (const f of FIELDS)
    if (p[f] !== undefined) out[f] = structuredClone(p[f]);
  return out;
}

function record(k, doc, by) {
  const list = k.revisions.get(doc.id) ?? [];
  list.push({
    revision: doc.revision,
    status: doc.status,
    at: doc.updatedAt,
    by,
    title: doc.title,
    body: doc.body,
  });
  k.revisions.set(doc.id, list);
}

function touch(doc, by, patch) {
  Object.assign(doc, patch, {
    revision: doc.revision + 1,
    updatedAt: new Date().toISOString(),
    updatedBy: by,
  });
}

function changed(emit) {
  emit(null, { type: "knowledgeChanged" });
}

function create(ctx, p, extra = {}) {
  const k = knowledgeOf(ctx.store);
  const doc = makeDoc({
    ...fields(p),
    ...extra,
    id: nextId(ctx.store, "doc"),
    authorId: ctx.account.id,
    updatedBy: ctx.account.id,
  });
  k.docs.push(doc);
  record(k, doc, ctx.account.id);
  return doc;
}

function publish(ctx, doc) {
  doc.publishedRevision = doc.revision;
  fireTrigger(ctx, "knowledgePublished", {
    key: doc.id,
    facts: {
      kind: doc.kind,
      requiresAck: String(doc.requiresAck),
      visibility: doc.visibility,
    },
  });
}

export const methods = {
  "knowledge.list": (_p, { store }) => {
    const k = knowledgeOf(store);
    return { docs: structuredClone(k.docs), acks: structuredClone(k.acks) };
  },
  "knowledge.get": (p, { store }) =>
    structuredClone(docOf(knowledgeOf(store), p?.id)),
  "knowledge.revisions": (p, { store }) => {
    const k = knowledgeOf(store);
    docOf(k, p?.id);
    return structuredClone(k.revisions.get(p.id) ?? []);
  },
  "knowledge.linked": (p, { store }) =>
    structuredClone(
      knowledgeOf(store).docs.filter((d) =>
        d.links.some((l) => l.kind === p?.kind && l.id === p?.id),
      ),
    ),
  "knowledge.set": (p, ctx) => {
    const k = knowledgeOf(ctx.store);
    if (!p?.id) {
      const doc = create(ctx, p);
      changed(ctx.emit);
      return structuredClone(doc);
    }
    const doc = docOf(k, p.id);
    if (doc.authorId !== ctx.account.id && !isManager(ctx.store, ctx.account))
      throw new RpcError(403, "only the author or a manager may edit");
    if (doc.status === "superseded" || doc.status === "archived")
      throw new RpcError(409, `a ${doc.status} document cannot be edited`);
    touch(doc, ctx.account.id, fields(p));
    if (doc.status === "published") doc.publishedRevision = doc.revision;
    record(k, doc, ctx.account.id);
    changed(ctx.emit);
    return structuredClone(doc);
  },
  "knowledge.setStatus": (p, ctx) => {
    const k = knowledgeOf(ctx.store);
    const doc = docOf(k, p?.id);
    if (!(MOVES[doc.status] ?? []).includes(p.status))
      throw new RpcError(409, `cannot move from ${doc.status} to ${p.status}`);
    const manager = isManager(ctx.store, ctx.account);
    const author = doc.authorId === ctx.account.id;
    const authorMay =
      ["review", "draft", "archived"].includes(p.status) &&
      doc.status !== "published" &&
      doc.status !== "archived";
    if (!manager && !(author && authorMay))
      throw new RpcError(403, "not allowed to make this move");
    touch(doc, ctx.account.id, { status: p.status });
    if (p.status === "published") publish(ctx, doc);
    record(k, doc, ctx.account.id);
    changed(ctx.emit);
    return structuredClone(doc);
  },
  "knowledge.supersede": (p, ctx) => {
    const k = knowledgeOf(ctx.store);
    const old = docOf(k, p?.oldId);
    if (!isManager(ctx.store, ctx.account))
      throw new RpcError(403, "only a manager may supersede");
    if (old.status !== "published")
      throw new RpcError(409, "only a published document can be superseded");
    const doc = create(ctx, p, { status: "published", supersedesId: old.id });
    publish(ctx, doc);
    touch(old, ctx.account.id, {
      status: "superseded",
      supersededById: doc.id,
    });
    record(k, old, ctx.account.id);
    changed(ctx.emit);
    return structuredClone(doc);
  },
  "knowledge.ack": (p, ctx) => {
    const k = knowledgeOf(ctx.store);
    const doc = docOf(k, p?.id);
    if (doc.status !== "published" || !doc.requiresAck)
      throw new RpcError(409, "this document asks for no acknowledgement");
    const ack = {
      docId: doc.id,
      accountId: ctx.account.id,
      revision: doc.publishedRevision,
    };
    k.acks = [
      ...k.acks.filter(
        (a) => !(a.docId === doc.id && a.accountId === ctx.account.id),
      ),
      ack,
    ];
    changed(ctx.emit);
    return ack;
  },
  "knowledge.ackReport": (p, { store }) => {
    const k = knowledgeOf(store);
    const doc = docOf(k, p?.id);
    const acknowledged = k.acks.filter(
      (a) => a.docId === doc.id && a.revision >= doc.publishedRevision,
    );
    const done = new Set(acknowledged.map((a) => a.accountId));
    const pending = [...store.accounts.values()]
      .filter((a) => !a.disabled && !done.has(a.id))
      .map((a) => a.id);
    return {
      acknowledged: structuredClone(acknowledged),
      pending,
      revision: doc.publishedRevision,
    };
  },
};
