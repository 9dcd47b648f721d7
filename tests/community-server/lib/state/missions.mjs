// Missions beyond the live snapshot: closed missions a test seeds as older
// history. The snapshot's own closed missions count as history too.
export function createMissionsState() {
  return { history: [] };
}

export const missionsOf = (store) => (store.missions ??= createMissionsState());

const OPEN = new Set(["available", "active"]);

// Closed missions, newest change first; each at most once by id.
export function missionHistory(store) {
  const seen = new Set();
  const all = [];
  const closed = store.ops.missions.filter((m) => !OPEN.has(m.status));
  for (const m of [...closed, ...missionsOf(store).history]) {
    if (seen.has(m.id)) continue;
    seen.add(m.id);
    all.push(m);
  }
  return all.sort((a, b) =>
    a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0,
  );
}
