// The organisation's documents: each with its revisions, and who acknowledged
// which published revision. Empty until a test writes or seeds documents.
export function knowledgeOf(store) {
  store.knowledge ??= { docs: [], acks: [], revisions: new Map() };
  return store.knowledge;
}

export function makeDoc(o = {}) {
  return {
    id: "",
    title: "",
    kind: "reference",
    status: "draft",
    summary: "",
    body: "",
    tags: [],
    links: [],
    requiresAck: false,
    visibility: "org",
    revision: 1,
    publishedRevision: 0,
    authorId: "",
    updatedAt: new Date().toISOString(),
    updatedBy: "",
    supersedesId: "",
    supersededById: "",
    ...o,
  };
}

// Seeded documents are completed from the defaults, each with one revision.
export function seedKnowledge(store, { docs = [], acks = [] } = {}) {
  const k = knowledgeOf(store);
  for (const d of docs) {
    const doc = makeDoc(d);
    k.docs.push(doc);
    k.revisions.set(doc.id, [
      {
        revision: doc.revision,
        status: doc.status,
        at: doc.updatedAt,
        by: doc.authorId,
        title: doc.title,
        body: doc.body,
      },
    ]);
  }
  k.acks.push(...acks);
}
