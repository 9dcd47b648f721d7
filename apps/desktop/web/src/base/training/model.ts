/** Training tracks, enrolments and plans as the section reads them, and the form rules. */
import { isObject } from "../server/domain";
import { num, objects, text, texts } from "../records";

type Obj = Record<string, unknown>;

export const STEP_KINDS = ["checklist", "event", "evaluation"] as const;

export interface Step {
  id: string;
  title: string;
  kind: string;
  description: string;
  evidenceRequired: boolean;
}

export interface Track {
  id: string;
  name: string;
  description: string;
  status: string;
  awardsQualificationId: string;
  prerequisiteIds: string[];
  evaluatorQualificationId: string;
  validityDays: number;
  steps: Step[];
}

export interface Completion {
  stepId: string;
  status: string;
  evidence: string;
  note: string;
  endorsedBy: string;
}

export interface Enrollment {
  trackId: string;
  accountId: string;
  status: string;
  awardedAt: string;
  completions: Completion[];
}

export interface QueueEntry {
  trackId: string;
  accountId: string;
  stepId: string;
  markedAt: string;
  evidence: string;
}

export interface Plan {
  id: string;
  role: string;
  primaryId: string;
  backupIds: string[];
  criteria: string;
  qualificationIds: string[];
}

export interface Recommendation {
  annotationId: string;
  title: string;
  assigneeId: string;
  authorId: string;
  trackId: string;
  operationId: string;
}

export interface TrainingState {
  tracks: Track[];
  enrollments: Enrollment[];
  endorsementQueue: QueueEntry[];
  succession: Plan[];
  recommendations: Recommendation[];
  computedAt: string;
}

const toStep = (o: Obj): Step => ({
  id: text(o.id),
  title: text(o.title),
  kind: text(o.kind) || "checklist",
  description: text(o.description),
  evidenceRequired: o.evidenceRequired === true,
});

export function toState(v: unknown): TrainingState {
  const o = isObject(v) ? v : {};
  return {
    tracks: objects(o.tracks).map((t) => ({
      id: text(t.id),
      name: text(t.name),
      description: text(t.description),
      status: text(t.status) || "active",
      awardsQualificationId: text(t.awardsQualificationId),
      prerequisiteIds: texts(t.prerequisiteIds),
      evaluatorQualificationId: text(t.evaluatorQualificationId),
      validityDays: num(t.validityDays),
      steps: objects(t.steps).map(toStep),
    })),
    enrollments: objects(o.enrollments).map((e) => ({
      trackId: text(e.trackId),
      accountId: text(e.accountId),
      status: text(e.status),
      awardedAt: text(e.awardedAt),
      completions: objects(e.completions).map((c) => ({
        stepId: text(c.stepId),
        status: text(c.status),
        evidence: text(c.evidence),
        note: text(c.note),
        endorsedBy: text(c.endorsedBy),
      })),
    })),
    endorsementQueue: objects(o.endorsementQueue).map((q) => ({
      trackId: text(q.trackId),
      accountId: text(q.accountId),
      stepId: text(q.stepId),
      markedAt: text(q.markedAt),
      evidence: text(q.evidence),
    })),
    succession: objects(o.succession).map((p) => ({
      id: text(p.id),
      role: text(p.role),
      primaryId: text(p.primaryId),
      backupIds: texts(p.backupIds),
      criteria: text(p.criteria),
      qualificationIds: texts(p.qualificationIds),
    })),
    recommendations: objects(o.recommendations).map((r) => ({
      annotationId: text(r.annotationId),
      title: text(r.title),
      assigneeId: text(r.assigneeId),
      authorId: text(r.authorId),
      trackId: text(r.trackId),
      operationId: text(r.operationId),
    })),
    computedAt: text(o.computedAt),
  };
}

export const completionOf = (
  e: Enrollment | null,
  stepId: string,
): Completion | null => e?.completions.find((c) => c.stepId === stepId) ?? null;

export function progress(track: Track, e: Enrollment | null) {
  const total = track.steps.length;
  if (!e) return { endorsed: 0, done: 0, total };
  const count = (status: string) =>
    track.steps.filter((s) => completionOf(e, s.id)?.status === status).length;
  return { endorsed: count("endorsed"), done: count("done"), total };
}

/** Whether the user's own step can be marked done (again). */
export function mayMark(e: Enrollment | null, c: Completion | null): boolean {
  if (!e || e.status === "completed" || e.status === "withdrawn") return false;
  const status = c?.status ?? "pending";
  return status === "pending" || status === "rejected";
}

export const canSendEvidence = (step: Step, evidence: string) =>
  !step.evidenceRequired || evidence.trim() !== "";

export const isEnrolled = (e: Enrollment | null) =>
  e !== null && e.status !== "withdrawn";

export interface TrackDraft {
  id: string | null;
  name: string;
  description: string;
  awardsQualificationId: string;
  prerequisiteIds: string[];
  evaluatorQualificationId: string;
  validityDays: string;
  steps: Step[];
}

export const newStep = (): Step => ({
  id: "",
  title: "",
  kind: "checklist",
  description: "",
  evidenceRequired: false,
});

export const newTrackDraft = (): TrackDraft => ({
  id: null,
  name: "",
  description: "",
  awardsQualificationId: "",
  prerequisiteIds: [],
  evaluatorQualificationId: "",
  validityDays: "0",
  steps: [newStep()],
});

export const trackDraftOf = (t: Track): TrackDraft => ({
  id: t.id,
  name: t.name,
  description: t.description,
  awardsQualificationId: t.awardsQualificationId,
  prerequisiteIds: [...t.prerequisiteIds],
  evaluatorQualificationId: t.evaluatorQualificationId,
  validityDays: String(t.validityDays),
  steps: t.steps.map((s) => ({ ...s })),
});

/** A whole number within the field's range; unreadable or too small input is the floor. */
export function wholeIn(value: string, min: number, max: number): number {
  const n = Math.trunc(Number(value.trim()));
  if (value.trim() === "" || !Number.isFinite(n) || n < min) return min;
  return Math.min(n, max);
}

export const canSaveTrack = (d: TrackDraft) =>
  d.name.trim() !== "" && d.steps.some((s) => s.title.trim() !== "");

export function trackParams(d: TrackDraft) {
  return {
    id: d.id ?? "",
    name: d.name.trim(),
    description: d.description.trim(),
    awardsQualificationId: d.awardsQualificationId,
    prerequisiteIds: d.prerequisiteIds,
    evaluatorQualificationId: d.evaluatorQualificationId,
    validityDays: wholeIn(d.validityDays, 0, 3650),
    steps: d.steps.filter((s) => s.title.trim() !== ""),
  };
}

const QUAL_ID = /qual_[0-9a-fA-F-]{20,}/g;

/** A server sentence with every qualification id replaced by the qualification's name. */
export function withQualificationNames(
  message: string,
  nameOf: (id: string) => string | null,
): string {
  return message.replace(QUAL_ID, (id) => {
    const name = nameOf(id);
    return name === null ? id : `“${name}”`;
  });
}

/** A local date and time from a date-time field as an ISO time, or empty. */
export function localToIso(local: string): string {
  if (!local.trim()) return "";
  const at = new Date(local);
  return Number.isNaN(at.getTime()) ? "" : at.toISOString();
}
