/**
 * Readiness results as the server computes them, the order findings are
 * shown in, the what-if diff, and the crew suggestion records.
 */
import { isObject, num, text } from "../records";

export const CHECKS = [
  "commander",
  "leaders",
  "roster",
  "stations",
  "qualifications",
  "assets",
  "availability",
  "logistics",
  "comms",
  "health",
] as const;

export const SEVERITIES = ["blocker", "warning", "suggestion", "info"] as const;

export interface TextRef {
  key: string;
  args: Record<string, string | number>;
}

export interface FindingRef {
  kind: string;
  id: string;
  label: string;
}

export interface OverrideRecord {
  by: string;
  at: string;
  reason: string;
}

export interface PreflightFinding {
  id: string;
  check: string;
  severity: string;
  label: TextRef;
  hint: TextRef;
  provenance: string;
  refs: FindingRef[];
  observedAt: string;
  overrideRecord: OverrideRecord | null;
}

export interface QualificationRequirement {
  id: string;
  unitId: string;
  scope: string;
  station: string;
  qualificationId: string;
  minCount: number;
}

export interface PreflightResult {
  operationId: string;
  operationName: string;
  operationStatus: string;
  version: number;
  trigger: string;
  computedAt: string;
  by: string;
  verdict: string;
  blockers: number;
  warnings: number;
  suggestions: number;
  overridden: number;
  findings: PreflightFinding[];
  checks: Record<string, string>;
  sources: { domain: string; state: string }[];
  requirements: QualificationRequirement[];
  scenario: unknown;
}

export interface PreflightRun {
  version: number;
  verdict: string;
  trigger: string;
  by: string;
  computedAt: string;
  blockers: number;
  warnings: number;
}

export interface WhatIfPlan {
  assign: { accountId: string; unitId: string; role: string }[];
  stations: unknown[];
  rsvp: { accountId: string; rsvp: "no" }[];
  label: string;
}

export interface MatchFactor {
  key: string;
  weight: number;
  score: number | null;
  label: TextRef;
}

export interface CrewCandidate {
  accountId: string;
  callsign: string;
  currentUnitId: string;
  currentRole: string;
  currentStation: string;
  excluded: boolean;
  total: number;
  recentLoad: number;
  factors: MatchFactor[];
}

export interface CrewMatch {
  candidates: CrewCandidate[];
  considered: number;
  requiredQualifications: unknown[];
  policy: { fairnessEnabled?: boolean; [k: string]: unknown };
}

export interface MatchQuery {
  operationId: string;
  unitId?: string;
  role?: string;
  eventAssetId?: string;
  station?: string;
  limit?: number;
}

type Obj = Record<string, unknown>;
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const objects = (v: unknown) => list(v).filter(isObject);

export function textRef(v: unknown): TextRef {
  if (!isObject(v)) return { key: text(v), args: {} };
  const args: Record<string, string | number> = {};
  if (isObject(v.args))
    for (const [k, a] of Object.entries(v.args))
      if (typeof a === "string" || typeof a === "number") args[k] = a;
  return { key: text(v.key), args };
}

export const emptyResult = (operationId: string): PreflightResult => ({
  operationId,
  operationName: "",
  operationStatus: "",
  version: 0,
  trigger: "manual",
  computedAt: "",
  by: "",
  verdict: "unknown",
  blockers: 0,
  warnings: 0,
  suggestions: 0,
  overridden: 0,
  findings: [],
  checks: {},
  sources: [],
  requirements: [],
  scenario: null,
});

function finding(v: Obj): PreflightFinding {
  const o = v.overrideRecord;
  return {
    id: text(v.id),
    check: text(v.check),
    severity: text(v.severity),
    label: textRef(v.label),
    hint: textRef(v.hint),
    provenance: text(v.provenance) || "unknown",
    refs: objects(v.refs).map((r) => ({
      kind: text(r.kind),
      id: text(r.id),
      label: text(r.label),
    })),
    observedAt: text(v.observedAt),
    overrideRecord: isObject(o)
      ? { by: text(o.by), at: text(o.at), reason: text(o.reason) }
      : null,
  };
}

/**
 * What the readiness tab's count says is still open: blockers and warnings,
 * less the findings an override accepted.
 */
export const openFindingCount = (r: PreflightResult) =>
  Math.max(0, r.blockers - r.overridden + r.warnings);

export function requirementFrom(v: Obj): QualificationRequirement {
  return {
    id: text(v.id),
    unitId: text(v.unitId),
    scope: text(v.scope) || "member",
    station: text(v.station),
    qualificationId: text(v.qualificationId),
    minCount: num(v.minCount),
  };
}

/** A result whose findings is a list; anything else is no result. */
export function resultFrom(answer: unknown): PreflightResult | null {
  if (!isObject(answer) || !Array.isArray(answer.findings)) return null;
  const checks: Record<string, string> = {};
  if (isObject(answer.checks))
    for (const [k, s] of Object.entries(answer.checks))
      if (typeof s === "string") checks[k] = s;
  return {
    ...emptyResult(text(answer.operationId)),
    operationName: text(answer.operationName),
    operationStatus: text(answer.operationStatus),
    version: num(answer.version),
    trigger: text(answer.trigger) || "manual",
    computedAt: text(answer.computedAt),
    by: text(answer.by),
    verdict: text(answer.verdict) || "unknown",
    blockers: num(answer.blockers),
    warnings: num(answer.warnings),
    suggestions: num(answer.suggestions),
    overridden: num(answer.overridden),
    findings: objects(answer.findings).map(finding),
    checks,
    sources: objects(answer.sources).map((s) => ({
      domain: text(s.domain),
      state: text(s.state),
    })),
    requirements: objects(answer.requirements).map(requirementFrom),
    scenario: answer.scenario ?? null,
  };
}

export function runFrom(v: Obj): PreflightRun {
  return {
    version: num(v.version),
    verdict: text(v.verdict) || "unknown",
    trigger: text(v.trigger),
    by: text(v.by),
    computedAt: text(v.computedAt),
    blockers: num(v.blockers),
    warnings: num(v.warnings),
  };
}

export const runsFrom = (v: unknown) => objects(v).map(runFrom);

export function matchFrom(answer: unknown): CrewMatch {
  const a = isObject(answer) ? answer : {};
  return {
    candidates: objects(a.candidates).map((c) => ({
      accountId: text(c.accountId),
      callsign: text(c.callsign),
      currentUnitId: text(c.currentUnitId),
      currentRole: text(c.currentRole),
      currentStation: text(c.currentStation),
      excluded: c.excluded === true,
      total: num(c.total),
      recentLoad: num(c.recentLoad),
      factors: objects(c.factors).map((f) => ({
        key: text(f.key),
        weight: num(f.weight),
        score:
          typeof f.score === "number" && Number.isFinite(f.score)
            ? f.score
            : null,
        label: textRef(f.label),
      })),
    })),
    considered: num(a.considered),
    requiredQualifications: list(a.requiredQualifications),
    policy: isObject(a.policy) ? a.policy : {},
  };
}

const rank = (order: readonly string[], v: string) => {
  const at = order.indexOf(v);
  return at < 0 ? order.length : at;
};

/** Severity order, then check order (unknown values last), then id. */
export function sortFindings(findings: PreflightFinding[]): PreflightFinding[] {
  return [...findings].sort(
    (a, b) =>
      rank(SEVERITIES, a.severity) - rank(SEVERITIES, b.severity) ||
      rank(CHECKS, a.check) - rank(CHECKS, b.check) ||
      (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
  );
}

/** The findings a plan removes and the ones it brings, by id. */
export function whatIfDiff(
  now: PreflightFinding[],
  plan: PreflightFinding[],
): { resolved: PreflightFinding[]; added: PreflightFinding[] } {
  const before = new Set(now.map((f) => f.id));
  const after = new Set(plan.map((f) => f.id));
  return {
    resolved: now.filter((f) => !after.has(f.id)),
    added: plan.filter((f) => !before.has(f.id)),
  };
}

/** The checks that could not run for missing inputs, in display order. */
export const skippedChecks = (r: PreflightResult): string[] =>
  Object.keys(r.checks)
    .filter((k) => r.checks[k] === "skipped")
    .sort((a, b) => rank(CHECKS, a) - rank(CHECKS, b));

/** The crew with one station held by the member: replaced, or appended when new. */
export function seatCrew(
  crew: { station: string; accountId: string }[],
  station: string,
  accountId: string,
): { station: string; accountId: string }[] {
  return crew.some((c) => c.station === station)
    ? crew.map((c) => (c.station === station ? { ...c, accountId } : c))
    : [...crew, { station, accountId }];
}

/** A candidate's total as a whole percentage within 0-100. */
export const totalPercent = (total: number) =>
  Math.min(100, Math.max(0, Math.round(total * 100)));

export const scoreText = (score: number | null) =>
  score === null ? "?" : `${Math.round(score * 100)}%`;
