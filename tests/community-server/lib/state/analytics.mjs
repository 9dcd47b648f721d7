// The analytics policy, stored snapshots and per-day adoption counters.
export function analyticsOf(store) {
  store.analytics ??= {
    policy: {
      minCohort: 5,
      retentionDays: 365,
      telemetryEnabled: false,
      revision: 0,
      updatedBy: "",
      updatedAt: "",
    },
    snapshots: [],
    adoption: [],
  };
  return store.analytics;
}
