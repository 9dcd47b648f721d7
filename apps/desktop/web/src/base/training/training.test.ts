import { describe, expect, it } from "vitest";
import { CATALOGUES } from "../i18n/catalogues";
import { Translator } from "../i18n/translator";
import {
  type Step,
  canSaveTrack,
  canSendEvidence,
  mayMark,
  newTrackDraft,
  progress,
  toState,
  trackParams,
  withQualificationNames,
  wholeIn,
} from "./model";

const step = (id: string, evidenceRequired = false): Step => ({
  id,
  title: id,
  kind: "checklist",
  description: "",
  evidenceRequired,
});

describe("progress", () => {
  const state = toState({
    tracks: [{ id: "t", steps: ["a", "b", "c", "d"].map((s) => step(s)) }],
    enrollments: [
      {
        trackId: "t",
        accountId: "me",
        status: "in_progress",
        completions: [
          { stepId: "a", status: "endorsed" },
          { stepId: "b", status: "endorsed" },
          { stepId: "c", status: "done" },
        ],
      },
    ],
  });
  it("counts endorsed and awaiting steps of the track, and says so", () => {
    const p = progress(state.tracks[0]!, state.enrollments[0]!);
    expect(p).toEqual({ endorsed: 2, done: 1, total: 4 });
    const tr = new Translator(CATALOGUES, {
      systemLanguages: () => ["en"],
      now: () => 0,
    });
    expect(tr.t("trn.progress", p)).toBe("2 endorsed · 1 awaiting · 4 steps");
  });
  it("is nothing done without an enrolment", () => {
    expect(progress(state.tracks[0]!, null)).toEqual({
      endorsed: 0,
      done: 0,
      total: 4,
    });
  });
});

describe("marking a step", () => {
  const enrolled = toState({
    enrollments: [{ trackId: "t", accountId: "me", status: "in_progress" }],
  }).enrollments[0]!;
  it.each([
    [undefined, "in_progress", true],
    ["rejected", "in_progress", true],
    ["done", "in_progress", false],
    ["endorsed", "in_progress", false],
    [undefined, "completed", false],
  ])("a %s step of a %s enrolment: %s", (status, enrolment, allowed) => {
    const c = status
      ? { stepId: "a", status, evidence: "", note: "", endorsedBy: "" }
      : null;
    expect(mayMark({ ...enrolled, status: enrolment }, c)).toBe(allowed);
  });
  it("needs evidence only when the step asks for it", () => {
    expect(canSendEvidence(step("a", true), "   ")).toBe(false);
    expect(canSendEvidence(step("a", true), "video link")).toBe(true);
    expect(canSendEvidence(step("a"), "")).toBe(true);
  });
});

describe("the track form", () => {
  it("refuses a track whose steps all lack a title", () => {
    const d = { ...newTrackDraft(), name: "Pilot" };
    expect(canSaveTrack(d)).toBe(false);
    expect(canSaveTrack({ ...d, steps: [step("Solo")] })).toBe(true);
  });
  it("trims, drops untitled steps and keeps validity within range", () => {
    const d = {
      ...newTrackDraft(),
      name: " Pilot ",
      validityDays: "-4",
      steps: [step("Solo"), { ...step(""), title: "  " }],
    };
    const p = trackParams(d);
    expect([p.name, p.validityDays, p.steps.length]).toEqual(["Pilot", 0, 1]);
    expect(wholeIn("abc", 0, 3650)).toBe(0);
    expect(wholeIn("9999", 0, 3650)).toBe(3650);
  });
});

it("names a qualification instead of its id in a server sentence", () => {
  const id = "qual_3f2b8c1e-1234-4abc-9def-0123456789ab";
  const names: Record<string, string> = { [id]: "Medic" };
  expect(
    withQualificationNames(
      `member already holds ${id}; qual_123 is short`,
      (q) => names[q] ?? null,
    ),
  ).toBe("member already holds “Medic”; qual_123 is short");
});
