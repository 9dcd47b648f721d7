import { describe, expect, it } from "vitest";
import { LIFECYCLE_KEEP, reduceOps } from "./reducer";
import { type Obj, type OpsSnapshot, emptySnapshot } from "./snapshot";

const snap = (patch: Partial<Record<keyof OpsSnapshot, unknown>> = {}) =>
  ({ ...emptySnapshot(), seq: 10, ...patch }) as OpsSnapshot;
const ev = (op: Obj, seq = 11) => ({ seq, op });

describe("the operations reducer", () => {
  it.each([
    [
      "appends a new record",
      { orders: [{ id: "a", revision: 1 }] },
      { type: "upsertOrder", order: { id: "b", revision: 1 } },
      {
        orders: [
          { id: "a", revision: 1 },
          { id: "b", revision: 1 },
        ],
      },
    ],
    [
      "keeps a stored record with a higher revision",
      { orders: [{ id: "a", revision: 3, text: "new" }] },
      { type: "upsertOrder", order: { id: "a", revision: 2, text: "old" } },
      { orders: [{ id: "a", revision: 3, text: "new" }] },
    ],
    [
      "replaces in place on an equal revision",
      {
        orders: [
          { id: "a", revision: 3 },
          { id: "b", revision: 1 },
        ],
      },
      { type: "upsertOrder", order: { id: "a", revision: 3, text: "x" } },
      {
        orders: [
          { id: "a", revision: 3, text: "x" },
          { id: "b", revision: 1 },
        ],
      },
    ],
    [
      "keys participations by operation and account",
      {
        participations: [
          { operationId: "o1", accountId: "u", revision: 1 },
          { operationId: "o2", accountId: "u", revision: 1 },
        ],
      },
      {
        type: "upsertParticipation",
        participation: {
          operationId: "o2",
          accountId: "u",
          revision: 2,
          rsvp: "no",
        },
      },
      {
        participations: [
          { operationId: "o1", accountId: "u", revision: 1 },
          { operationId: "o2", accountId: "u", revision: 2, rsvp: "no" },
        ],
      },
    ],
    [
      "drops a mission that is no longer available or active",
      { missions: [{ id: "m", status: "active", revision: 1 }] },
      {
        type: "upsertMission",
        mission: { id: "m", status: "completed", revision: 2 },
      },
      { missions: [] },
    ],
    [
      "drops a resolved tactical request but keeps one in progress",
      {
        requests: [
          { id: "r", status: "open" },
          { id: "s", status: "open" },
        ],
      },
      { type: "upsertRequest", request: { id: "r", status: "resolved" } },
      { requests: [{ id: "s", status: "open" }] },
    ],
    [
      "keeps a partial transfer",
      { transfers: [] },
      { type: "upsertTransfer", transfer: { id: "t", status: "partial" } },
      { transfers: [{ id: "t", status: "partial" }] },
    ],
    [
      "drops a closed transfer, reservation and logistics request",
      {
        transfers: [{ id: "t" }],
      },
      { type: "upsertTransfer", transfer: { id: "t", status: "abandoned" } },
      { transfers: [] },
    ],
    [
      "a member qualification replaces its key without a revision check, at the end",
      {
        memberQualifications: [
          { accountId: "u", qualificationId: "q", notes: "old" },
          { accountId: "v", qualificationId: "q" },
        ],
      },
      {
        type: "upsertMemberQualification",
        memberQualification: {
          accountId: "u",
          qualificationId: "q",
          notes: "new",
        },
      },
      {
        memberQualifications: [
          { accountId: "v", qualificationId: "q" },
          { accountId: "u", qualificationId: "q", notes: "new" },
        ],
      },
    ],
    [
      "removing a qualification takes its grants along",
      {
        qualifications: [{ id: "q" }, { id: "k" }],
        memberQualifications: [
          { accountId: "u", qualificationId: "q" },
          { accountId: "u", qualificationId: "k" },
        ],
      },
      { type: "removeQualification", id: "q" },
      {
        qualifications: [{ id: "k" }],
        memberQualifications: [{ accountId: "u", qualificationId: "k" }],
      },
    ],
    [
      "removes a participation by its two keys",
      {
        participations: [
          { operationId: "o1", accountId: "u" },
          { operationId: "o1", accountId: "v" },
        ],
      },
      { type: "removeParticipation", operationId: "o1", accountId: "u" },
      { participations: [{ operationId: "o1", accountId: "v" }] },
    ],
  ])("%s", (_, before, op, after) => {
    const out = reduceOps(snap(before), ev(op));
    expect(out).toEqual(snap({ ...before, ...after, seq: 11 }));
  });

  it("ledger and unknown types change no list, only the seq", () => {
    const before = snap({ orders: [{ id: "a" }] });
    for (const type of ["ledger", "somethingNew"]) {
      const out = reduceOps(before, ev({ type }));
      expect(out.orders).toBe(before.orders);
      expect(out.seq).toBe(11);
    }
  });

  it("an archived operation goes with what hangs on it, but missions and logistics stay", () => {
    const mine = { operationId: "o1" };
    const other = { operationId: "o2" };
    const lists = [
      "units",
      "participations",
      "orders",
      "requests",
      "commsGroups",
      "eventAssets",
      "requirements",
      "roomTemplates",
    ] as const;
    const kept = [
      "missions",
      "logRequests",
      "reservations",
      "transfers",
    ] as const;
    const before: Record<string, unknown> = {
      operations: [{ id: "o1", status: "live", revision: 1 }, { id: "o2" }],
      lifecycle: [
        { seq: 1, ...mine },
        { seq: 2, ...other },
      ],
    };
    for (const l of lists)
      before[l] = [
        { id: `${l}-1`, accountId: "u", status: "open", ...mine },
        { id: `${l}-2`, accountId: "u", status: "open", ...other },
      ];
    for (const l of kept)
      before[l] = [{ id: `${l}-1`, status: "active", ...mine }];
    const s = snap(before);
    const archived = reduceOps(
      s,
      ev({
        type: "upsertOperation",
        operation: { id: "o1", status: "archived", revision: 2 },
      }),
    );
    const removed = reduceOps(s, ev({ type: "removeOperation", id: "o1" }));
    for (const out of [archived, removed]) {
      expect(out.operations).toEqual([{ id: "o2" }]);
      for (const l of lists)
        expect(out[l], l).toEqual([
          { id: `${l}-2`, accountId: "u", status: "open", ...other },
        ]);
      expect(out.lifecycle).toEqual([{ seq: 2, ...other }]);
      for (const l of kept) expect(out[l]).toBe(s[l]);
    }
  });

  it("the 51st lifecycle entry of an operation drops its oldest; a repeated seq is ignored", () => {
    const entries = Array.from({ length: LIFECYCLE_KEEP }, (_, i) => ({
      seq: 100 + i,
      operationId: "o1",
    }));
    const others = [{ seq: 1, operationId: "o2" }];
    const s = snap({ lifecycle: [...others, ...entries] });
    const repeat = reduceOps(
      s,
      ev({
        type: "lifecycle",
        entry: { seq: 120, operationId: "o1", kind: "x" },
      }),
    );
    expect(repeat.lifecycle).toBe(s.lifecycle);
    const out = reduceOps(
      s,
      ev({ type: "lifecycle", entry: { seq: 200, operationId: "o1" } }),
    );
    expect(out.lifecycle.map((e) => e.seq)).toEqual([
      1,
      ...entries.slice(1).map((e) => e.seq),
      200,
    ]);
  });

  it("never changes the snapshot it was given and never lowers the seq", () => {
    const s = snap({ orders: [{ id: "a", revision: 1 }] });
    const frozen = JSON.stringify(s);
    const out = reduceOps(
      s,
      ev({ type: "upsertOrder", order: { id: "a", revision: 2 } }, 4),
    );
    expect(JSON.stringify(s)).toBe(frozen);
    expect(out.seq).toBe(10);
  });
});
