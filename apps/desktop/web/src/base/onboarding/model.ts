/**
 * The setup state as the server derives it, the fixed step list the page
 * shows for the member and for the organisation, and the archetype preview.
 */
import { isObject, num, text } from "../records";

export interface OnboardingStep {
  id: string;
  status: "pending" | "done" | "skipped";
  source: string;
  at: string;
  by: string;
  note: string;
}

export interface OnboardingFacts {
  voiceConfigured: boolean;
  serverNamed: boolean;
  members: number;
  callsign: boolean;
  profileVisibility: boolean;
  hangarCount: number;
  availabilityRules: number;
  qualificationsHeld: number;
  participates: boolean;
  rehearsalOperationId: string;
  rehearsalStatus: string;
  roomTemplates: number;
}

export interface OnboardingState {
  org: {
    archetype: string;
    steps: OnboardingStep[];
    applied: unknown;
    updatedAt: string;
    revision: number;
  };
  me: {
    accountId: string;
    steps: OnboardingStep[];
    updatedAt: string;
    revision: number;
  };
  facts: OnboardingFacts;
  orgDone: number;
  orgTotal: number;
  meDone: number;
  meTotal: number;
  computedAt: string;
}

export type StepTarget =
  | { kind: "section"; section: string }
  | { kind: "operation"; tab: string }
  | { kind: "host" }
  | { kind: "archetype" }
  | { kind: "none" };

export interface StepMeta {
  id: string;
  target: StepTarget;
  manual: boolean;
  skip: boolean;
}

const step = (
  id: string,
  target: StepTarget,
  manual: boolean,
  skip: boolean,
): StepMeta => ({ id, target, manual, skip });
const section = (s: string): StepTarget => ({ kind: "section", section: s });
const operation = (tab: string): StepTarget => ({ kind: "operation", tab });
const HOST: StepTarget = { kind: "host" };

export const ORG_STEPS: readonly StepMeta[] = [
  step("identity", HOST, true, false),
  step("archetype", { kind: "archetype" }, false, false),
  step("structure", operation("units"), false, true),
  step("comms", operation("comms"), false, true),
  step("connectivity", HOST, false, true),
  step("branding", section("workspace"), true, true),
  step("members", HOST, false, true),
  step("firstEvent", section("calendar"), false, false),
  step("rehearsal", operation("roster"), false, true),
  step("ready", { kind: "none" }, false, false),
];

export const MEMBER_STEPS: readonly StepMeta[] = [
  step("callsign", section("profile"), false, false),
  step("privacy", section("profile"), true, true),
  step("availability", section("calendar"), false, true),
  step("qualifications", section("profile"), true, true),
  step("hangar", section("profile"), false, true),
  step("media", section("settings"), true, true),
  step("assignment", section("dock"), false, true),
  step("practice", section("workspace"), true, true),
];

export const ARCHETYPES = [
  "fleet",
  "milsim",
  "mining",
  "trading",
  "social",
  "blank",
] as const;

export interface ArchetypePreview {
  archetype: string;
  title: string;
  qualifications: string[];
  existingQualifications: unknown[];
  units: string[];
  comms: string[];
  rehearsalName: string;
}

export const emptyOnboarding = (): OnboardingState => ({
  org: { archetype: "", steps: [], applied: null, updatedAt: "", revision: 0 },
  me: { accountId: "", steps: [], updatedAt: "", revision: 0 },
  facts: {
    voiceConfigured: false,
    serverNamed: false,
    members: 0,
    callsign: false,
    profileVisibility: false,
    hangarCount: 0,
    availabilityRules: 0,
    qualificationsHeld: 0,
    participates: false,
    rehearsalOperationId: "",
    rehearsalStatus: "",
    roomTemplates: 0,
  },
  orgDone: 0,
  orgTotal: 10,
  meDone: 0,
  meTotal: 8,
  computedAt: "",
});

type Obj = Record<string, unknown>;
const flag = (v: unknown) => v === true;
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

function stepFrom(v: Obj): OnboardingStep {
  const status = text(v.status);
  return {
    id: text(v.id),
    status: status === "done" || status === "skipped" ? status : "pending",
    source: text(v.source, "none"),
    at: text(v.at),
    by: text(v.by),
    note: text(v.note),
  };
}

const stepsFrom = (v: unknown) => list(v).filter(isObject).map(stepFrom);

/** An answer carrying both org and me, over the empty state; else null. */
export function onboardingFrom(answer: unknown): OnboardingState | null {
  if (!isObject(answer) || !isObject(answer.org) || !isObject(answer.me))
    return null;
  const e = emptyOnboarding();
  const { org, me } = answer;
  const f = isObject(answer.facts) ? answer.facts : {};
  return {
    org: {
      archetype: text(org.archetype),
      steps: stepsFrom(org.steps),
      applied: org.applied ?? null,
      updatedAt: text(org.updatedAt),
      revision: num(org.revision),
    },
    me: {
      accountId: text(me.accountId),
      steps: stepsFrom(me.steps),
      updatedAt: text(me.updatedAt),
      revision: num(me.revision),
    },
    facts: {
      voiceConfigured: flag(f.voiceConfigured),
      serverNamed: flag(f.serverNamed),
      members: num(f.members),
      callsign: flag(f.callsign),
      profileVisibility: flag(f.profileVisibility),
      hangarCount: num(f.hangarCount),
      availabilityRules: num(f.availabilityRules),
      qualificationsHeld: num(f.qualificationsHeld),
      participates: flag(f.participates),
      rehearsalOperationId: text(f.rehearsalOperationId),
      rehearsalStatus: text(f.rehearsalStatus),
      roomTemplates: num(f.roomTemplates),
    },
    orgDone: num(answer.orgDone),
    orgTotal: num(answer.orgTotal, e.orgTotal),
    meDone: num(answer.meDone),
    meTotal: num(answer.meTotal, e.meTotal),
    computedAt: text(answer.computedAt),
  };
}

/** The server's step, or a pending one it did not list. */
export function stepOf(steps: OnboardingStep[], id: string): OnboardingStep {
  return (
    steps.find((s) => s.id === id) ?? {
      id,
      status: "pending",
      source: "none",
      at: "",
      by: "",
      note: "",
    }
  );
}

/** Whether a listed step is still pending; unlisted steps do not count here. */
export const hasPending = (steps: OnboardingStep[]) =>
  steps.some((s) => s.status === "pending");

export const percent = (done: number, total: number) =>
  total > 0 ? Math.round((done / total) * 100) : 0;

const firstName = (v: unknown) =>
  Array.isArray(v) ? text(v[0]) : isObject(v) ? text(v.name) : text(v);

export function previewFrom(answer: unknown): ArchetypePreview | null {
  if (!isObject(answer)) return null;
  const names = (v: unknown) => list(v).map(firstName).filter(Boolean);
  return {
    archetype: text(answer.archetype),
    title: text(answer.title),
    qualifications: names(answer.qualifications),
    existingQualifications: list(answer.existingQualifications),
    units: names(answer.units),
    comms: names(answer.comms),
    rehearsalName: text(answer.rehearsalName),
  };
}
