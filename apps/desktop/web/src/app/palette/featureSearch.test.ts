import { afterEach, describe, expect, it } from "vitest";
import type { OpsSnapshot } from "../../base/ops/snapshot";
import { searchAll } from "../../base/palette/search";
import { registerKnowledgeSearch } from "../knowledge/searchSource";
import { registerLogisticsSearch } from "../logistics/searchSource";
import { registerQualificationSearch } from "../training/searchSource";

const snap = {
  seq: 3,
  operations: [{ id: "op1", name: "Halcyon Convoy", status: "live" }],
  items: [{ id: "i1", name: "Quantum fuel", category: "fuel" }],
  locations: [{ id: "l1", name: "Port Olisar", kind: "station" }],
  logRequests: [
    {
      id: "r1",
      operationId: "op1",
      kind: "supply",
      category: "medpens",
      quantity: 12,
      status: "submitted",
      notes: "",
    },
    {
      id: "r2",
      operationId: "op1",
      kind: "supply",
      category: "medpens",
      quantity: 4,
      status: "denied",
    },
    { id: "r3", operationId: "", kind: "ammo", quantity: 2, status: "draft" },
  ],
  transfers: [
    {
      id: "t1",
      operationId: "op1",
      carrierLabel: "",
      status: "in_transit",
      notes: "medpens to the front",
    },
    {
      id: "t2",
      operationId: "op1",
      carrierLabel: "Hauler",
      status: "completed",
    },
  ],
  qualifications: [
    { id: "q1", name: "Combat medic", description: "Field triage" },
  ],
} as unknown as OpsSnapshot;

const docs = {
  docs: [
    {
      id: "d1",
      title: "Medevac SOP",
      kind: "sop",
      status: "published",
      summary: "Pickup under fire",
      tags: ["medical"],
      updatedAt: "2026-12-01T10:00:00Z",
    },
    { id: "d2", title: "Old medevac", kind: "sop", status: "archived" },
  ],
  acks: [],
};

const t = (k: string) => k;
let offs: (() => void)[] = [];
afterEach(() => {
  offs.forEach((off) => off());
  offs = [];
});

describe("logistics, qualifications and knowledge in the palette's search", () => {
  it.each([
    [
      "fuel",
      {
        id: "item:i1",
        title: "Quantum fuel",
        subtitle: "fuel",
        action: { kind: "openSection", section: "logistics", tab: "inventory" },
      },
    ],
    [
      "olisar",
      {
        id: "location:l1",
        subtitle: "log.locations.kind.station",
        action: { kind: "openSection", section: "logistics", tab: "locations" },
      },
    ],
    [
      "medpens",
      {
        id: "logRequest:r1",
        title: "medpens × 12",
        subtitle: "log.status.submitted · Halcyon Convoy",
        action: {
          kind: "openSection",
          section: "logistics",
          tab: "requests",
          id: "op1",
        },
      },
    ],
    [
      "ammo",
      { id: "logRequest:r3", title: "ammo × 2", subtitle: "log.status.draft" },
    ],
    [
      "front",
      {
        id: "transfer:t1",
        title: "search.transfer",
        subtitle: "log.transfer.status.in_transit · Halcyon Convoy",
        action: {
          kind: "openSection",
          section: "logistics",
          tab: "transfers",
          id: "op1",
        },
      },
    ],
    [
      "triage",
      {
        id: "qualification:q1",
        title: "Combat medic",
        action: { kind: "openProfile" },
      },
    ],
    [
      "medical",
      {
        id: "knowledge:d1",
        subtitle: "sop · published · Pickup under fire",
        freshness: "2026-12-01T10:00:00Z",
        action: { kind: "openKnowledge", docId: "d1" },
      },
    ],
  ])("“%s” finds %o", (query, hit) => {
    offs = [
      registerLogisticsSearch(() => snap),
      registerQualificationSearch(() => snap),
      registerKnowledgeSearch(() => docs),
    ];
    expect(searchAll(query, t)).toContainEqual(expect.objectContaining(hit));
  });

  it("leaves out closed requests and transfers, archived documents, and everything before the data is there", () => {
    offs = [
      registerLogisticsSearch(() => snap),
      registerKnowledgeSearch(() => docs),
    ];
    const ids = [
      ...searchAll("medpens", t),
      ...searchAll("hauler", t),
      ...searchAll("medevac", t),
    ].map((h) => h.id);
    expect(ids).toContain("logRequest:r1");
    expect(ids).not.toContain("logRequest:r2");
    expect(ids).not.toContain("transfer:t2");
    expect(ids).toContain("knowledge:d1");
    expect(ids).not.toContain("knowledge:d2");
    offs.forEach((off) => off());
    offs = [
      registerLogisticsSearch(() => null),
      registerQualificationSearch(() => null),
      registerKnowledgeSearch(() => null),
    ];
    expect(searchAll("medpens fuel", t)).toEqual([]);
  });
});
