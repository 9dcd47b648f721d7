// The reference catalogue a fresh server starts with: two patches (one
// promoted), the four providers, a handful of ships, a commodity with market
// rows, a terminal at a location, one open conflict and the admin records.
// Provider syncs are fixtures: a run is a record that finishes on its own;
// nothing ever leaves the machine.
const T0 = "2026-03-01T18:00:00Z";

const ship = (id, name, manufacturer, summary, fields = {}) => ({
  id,
  name,
  kind: "ship",
  manufacturer,
  className: id.replace(/^ent-/, "").toUpperCase(),
  patch: "4.1",
  summary,
  fields: { ...summary, ...fields },
  provenance: Object.keys({ ...summary, ...fields }).map((field) => ({
    field,
    providerId: "scwiki",
    observedAt: T0,
  })),
  aliases: [
    { providerId: "scwiki", keyKind: "slug", key: id.replace(/^ent-/, "") },
  ],
  openConflicts: 0,
  cigText: false,
});

export function catalogSeed() {
  const entities = [
    ship("ent-cutlass-black", "Cutlass Black", "Drake Interplanetary", {
      role: "Medium Freight",
      cargoCapacityScu: 46,
      crewMin: 1,
      crewMax: 3,
    }),
    ship("ent-gladius", "Gladius", "Aegis Dynamics", {
      role: "Fighter",
      cargoCapacityScu: 0,
      crewMin: 1,
      crewMax: 1,
    }),
    ship("ent-prospector", "Prospector", "MISC", {
      role: "Mining",
      cargoCapacityScu: 32,
      crewMin: 1,
      crewMax: 1,
    }),
    ship("ent-caterpillar", "Caterpillar", "Drake Interplanetary", {
      role: "Heavy Freight",
      cargoCapacityScu: 576,
      crewMin: 2,
      crewMax: 4,
    }),
    {
      id: "ent-laranite",
      name: "Laranite",
      kind: "commodity",
      manufacturer: "",
      className: "LARANITE",
      patch: "4.1",
      summary: { commodityKind: "Metal", tier: 2 },
      fields: { commodityKind: "Metal", tier: 2 },
      provenance: [
        { field: "commodityKind", providerId: "uex", observedAt: T0 },
        { field: "tier", providerId: "uex", observedAt: T0 },
      ],
      aliases: [{ providerId: "uex", keyKind: "code", key: "LARA" }],
      openConflicts: 1,
      cigText: false,
    },
    {
      id: "ent-area18",
      name: "Area18",
      kind: "location",
      manufacturer: "",
      className: "",
      patch: "4.1",
      summary: {
        locationType: "City",
        parentName: "ArcCorp",
        systemName: "Stanton",
      },
      fields: {
        locationType: "City",
        parentName: "ArcCorp",
        systemName: "Stanton",
      },
      provenance: [
        { field: "locationType", providerId: "scwiki", observedAt: T0 },
      ],
      aliases: [],
      openConflicts: 0,
      cigText: true,
    },
    {
      id: "ent-tdd-a18",
      name: "TDD Area18",
      kind: "terminal",
      manufacturer: "",
      className: "",
      patch: "4.1",
      summary: { terminalType: "commodity" },
      fields: { terminalType: "commodity" },
      provenance: [
        { field: "terminalType", providerId: "uex", observedAt: T0 },
      ],
      aliases: [],
      openConflicts: 0,
      cigText: false,
    },
  ];
  return {
    patches: [
      {
        code: "4.1",
        isDefault: true,
        promotedSnapshotId: "snap-2",
        label: "Alpha 4.1",
      },
      {
        code: "4.0",
        isDefault: false,
        promotedSnapshotId: "",
        label: "Alpha 4.0",
      },
    ],
    providers: [
      provider("manual", "Manual bundles", "", "enabled", 0),
      provider(
        "scwiki",
        "Star Citizen Wiki",
        "Star Citizen Wiki contributors",
        "enabled",
        6,
      ),
      provider("uex", "UEX", "UEX Corp", "gated", 3, "catalog.terms.uex"),
      provider(
        "fleetyards",
        "FleetYards",
        "FleetYards.net",
        "disabled",
        0,
        "catalog.terms.fleetyards",
      ),
    ],
    entities,
    prices: [
      price(
        "pr-1",
        "ent-laranite",
        "buy",
        27.5,
        "TDD Area18",
        "Area18",
        hoursAgo(5),
      ),
      price(
        "pr-2",
        "ent-laranite",
        "sell",
        31.25,
        "TDD Area18",
        "Area18",
        hoursAgo(50),
      ),
      price(
        "pr-3",
        "ent-laranite",
        "sell",
        30,
        "Shubin SMO-10",
        "Lyria",
        hoursAgo(200),
      ),
    ],
    relationships: {
      "ent-tdd-a18": [
        {
          kind: "located_at",
          direction: "out",
          name: "Area18",
          entityId: "ent-area18",
        },
      ],
      "ent-area18": [
        {
          kind: "located_at",
          direction: "in",
          name: "TDD Area18",
          entityId: "ent-tdd-a18",
        },
      ],
    },
    snapshots: [
      snapshot("snap-1", "superseded", "4.1", 5, "scwiki"),
      snapshot("snap-2", "promoted", "4.1", 7, "scwiki"),
    ],
    conflicts: [
      {
        id: "cf-1",
        entityName: "Laranite",
        field: "tier",
        values: [
          { providerId: "uex", value: 2 },
          { providerId: "scwiki", value: 3 },
        ],
        currentProviderId: "uex",
        state: "open",
        patch: "4.1",
      },
    ],
    runs: [],
    httpEnabled: true,
    autoRefresh: { scwiki: { enabled: false, everyHours: 0 } },
    secrets: {
      uex: { configured: true, hint: "…7f3a" },
      scwiki: { configured: false, hint: "" },
    },
    permissions: { uex: null },
  };
}

function provider(id, label, attribution, state, recordCount, termsNote = "") {
  return {
    id,
    label,
    attribution,
    state,
    termsNote,
    recordCount,
    lastError: "",
    kinds:
      id === "uex"
        ? ["commodity", "terminal"]
        : ["ship", "vehicle", "location"],
    enabledAt: state === "enabled" ? T0 : "",
    lastSyncAt: recordCount > 0 ? T0 : "",
    precedence:
      { manual: 0, override: 0, scwiki: 1, uex: 2, fleetyards: 3 }[id] ?? 9,
  };
}

function price(
  id,
  entityId,
  kind,
  value,
  terminalName,
  locationName,
  observedAt,
) {
  return {
    id,
    entityId,
    providerId: "uex",
    kind,
    price: value,
    unit: "aUEC/SCU",
    quantity: kind === "sell" ? 1200 : null,
    terminalName,
    locationName,
    observedAt,
    patch: "4.1",
  };
}

function snapshot(id, state, patch, entityCount, providerId) {
  return {
    id,
    state,
    patch,
    entityCount,
    changedCount: 0,
    conflictCount: 0,
    providerId,
    createdAt: T0,
    createdBy: "acc-1",
  };
}

function hoursAgo(h) {
  return new Date(Date.now() - h * 3600_000).toISOString();
}
