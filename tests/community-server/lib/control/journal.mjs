// What the server received, for tests to read back.
export function createJournal() {
  return { requests: [], hellos: [], pongs: [], http: [], reports: [] };
}

export function clearJournal(journal) {
  for (const key of Object.keys(journal)) journal[key].length = 0;
}

// A copy that survives JSON: what `received()` hands out.
export function snapshotJournal(journal) {
  return {
    ...structuredClone(journal),
    idempotencyKeys: journal.requests
      .filter((r) => typeof r.params?.idempotencyKey === "string")
      .map((r) => ({
        method: r.method,
        key: r.params.idempotencyKey,
        source: r.params.source ?? null,
      })),
  };
}
