// Training tracks, enrolments with their step completions, succession plans,
// recommendations and reminders. Empty until a test writes or seeds them.
export function trainingOf(store) {
  store.training ??= {
    tracks: [],
    enrollments: [],
    succession: [],
    recommendations: [],
    reminders: [],
    computedAt: new Date().toISOString(),
  };
  return store.training;
}

export function makeTrack(o = {}) {
  return {
    id: "",
    name: "",
    description: "",
    status: "active",
    awardsQualificationId: "",
    prerequisiteIds: [],
    evaluatorQualificationId: "",
    validityDays: 0,
    steps: [],
    ...o,
  };
}

export function seedTraining(store, data = {}) {
  const t = trainingOf(store);
  for (const key of [
    "enrollments",
    "succession",
    "recommendations",
    "reminders",
  ])
    if (data[key]) t[key] = structuredClone(data[key]);
  if (data.tracks) t.tracks = data.tracks.map((tr) => makeTrack(tr));
}
