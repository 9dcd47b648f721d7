import { describe, expect, it } from "vitest";
import { OpsError } from "../server/errors";
import { flush, pendingHooks } from "../../test/hooks";
import { PreflightClient } from "./client";
import {
  type PreflightFinding,
  matchFrom,
  resultFrom,
  scoreText,
  seatCrew,
  sortFindings,
  whatIfDiff,
} from "./model";

const found = (id: string, severity: string, check: string): PreflightFinding =>
  resultFrom({ findings: [{ id, severity, check }] })!.findings[0]!;

describe("the readiness client", () => {
  it("one evaluation per operation at a time, one follow-up for calls during it; a failure keeps the cached result", async () => {
    const t = pendingHooks();
    const pf = new PreflightClient(t.h);
    expect(pf.result("op").verdict).toBe("unknown");
    void pf.evaluate("op");
    expect(pf.loading.has("op")).toBe(true);
    void pf.evaluate("op");
    void pf.evaluate("op");
    expect(t.sent).toHaveLength(1);
    t.sent[0]!.answer({ operationId: "op", verdict: "go", findings: [] });
    await flush();
    expect(t.sent).toHaveLength(2);
    t.sent[1]!.fail({ code: 500, message: "evaluation failed" });
    await flush();
    expect(pf.result("op").verdict).toBe("go");
    expect(pf.errors.get("op")).toBe("evaluation failed");
    expect(pf.loading.size).toBe(0);
    expect(t.sent).toHaveLength(2);
  });

  it("offline: evaluate answers the cache without a call, every other call fails as offline", async () => {
    const t = pendingHooks(false);
    const pf = new PreflightClient(t.h);
    expect(await pf.evaluate("op")).toBeNull();
    await expect(pf.setOverride("op", "f", "why")).rejects.toMatchObject({
      code: "offline",
    });
    await expect(pf.match({ operationId: "op" })).rejects.toBeInstanceOf(
      OpsError,
    );
    expect(t.sent).toHaveLength(0);
  });

  it("an override is sent with its reason and the operation evaluated again; match fills absent values", async () => {
    const t = pendingHooks();
    const pf = new PreflightClient(t.h);
    const done = pf.setOverride("op", "f1", "Known gap");
    t.sent[0]!.answer({ ok: true });
    await done;
    expect(t.sent.map((s) => [s.method, s.params])).toEqual([
      [
        "preflight.override.set",
        { operationId: "op", findingId: "f1", reason: "Known gap" },
      ],
      ["preflight.evaluate", { operationId: "op" }],
    ]);
    void pf.match({ operationId: "op", unitId: "u", role: "pilot" });
    expect(t.sent[2]!.params).toEqual({
      operationId: "op",
      unitId: "u",
      role: "pilot",
      eventAssetId: "",
      station: "",
      limit: 0,
    });
  });
});

describe("readiness records as the tab shows them", () => {
  it("findings sort by severity, then check, unknown values last, then id", () => {
    const sorted = sortFindings([
      found("z", "weird", "commander"),
      found("b", "warning", "comms"),
      found("a", "warning", "comms"),
      found("c", "warning", "roster"),
      found("d", "blocker", "mystery"),
      found("e", "blocker", "health"),
      found("f", "info", "commander"),
    ]);
    expect(sorted.map((f) => f.id)).toEqual([
      "e",
      "d",
      "c",
      "a",
      "b",
      "f",
      "z",
    ]);
  });

  it("the what-if diff lists what a plan resolves and what it adds, by id", () => {
    const now = [
      found("a", "blocker", "roster"),
      found("b", "warning", "comms"),
    ];
    const plan = [found("b", "warning", "comms"), found("c", "info", "roster")];
    const diff = whatIfDiff(now, plan);
    expect(diff.resolved.map((f) => f.id)).toEqual(["a"]);
    expect(diff.added.map((f) => f.id)).toEqual(["c"]);
    expect(whatIfDiff(now, now)).toEqual({ resolved: [], added: [] });
  });

  it("seating replaces the holder of a station, or appends a station not yet in the crew", () => {
    const crew = [{ station: "pilot", accountId: "a" }];
    expect(seatCrew(crew, "pilot", "b")).toEqual([
      { station: "pilot", accountId: "b" },
    ]);
    expect(seatCrew(crew, "gunner", "b")).toEqual([
      { station: "pilot", accountId: "a" },
      { station: "gunner", accountId: "b" },
    ]);
  });

  it("an unknown factor score reads ?, never 0%", () => {
    const m = matchFrom({
      candidates: [
        {
          accountId: "a",
          factors: [
            { key: "availability", weight: 1, score: null },
            { key: "rsvp", weight: 1, score: 0.456 },
          ],
        },
      ],
    });
    expect(m.candidates[0]!.factors.map((f) => scoreText(f.score))).toEqual([
      "?",
      "46%",
    ]);
  });
});
