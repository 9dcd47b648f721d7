// training.*: tracks, enrolment, marked steps and their endorsement, the skill
// matrix and succession plans; and the qualification writes of ops.*, which
// change the operations snapshot. A track whose every step is endorsed
// completes and grants its qualification. Changes go out as "trainingChanged".
import { badRequest, notFound, RpcError } from "../errors.mjs";
import { make } from "../state/ops-records.mjs";
import { fireTrigger } from "../state/automation.mjs";
import { makeTrack, trainingOf } from "../state/training.mjs";
import { capabilitiesOf, nextId } from "../state/store.mjs";

const changed = (emit) => emit(null, { type: "trainingChanged" });

function requireManager(store, account) {
  const caps = capabilitiesOf(store, account);
  if (!caps.includes("administrator") && !caps.includes("manageOperations"))
    throw new RpcError(403, "only operations managers may do this");
}

function trackOf(t, id) {
  const track = t.tracks.find((tr) => tr.id === id);
  if (!track) throw notFound("track");
  return track;
}

function enrollmentOf(t, trackId, accountId) {
  const e = t.enrollments.find(
    (x) => x.trackId === trackId && x.accountId === accountId,
  );
  if (!e || e.status === "withdrawn")
    throw new RpcError(409, "not enrolled in this track");
  return e;
}

function setCompletion(e, stepId, patch) {
  const at = e.completions.findIndex((c) => c.stepId === stepId);
  const c = {
    stepId,
    status: "pending",
    evidence: "",
    note: "",
    endorsedBy: "",
    ...e.completions[at],
    ...patch,
  };
  if (at < 0) e.completions.push(c);
  else e.completions[at] = c;
}

function qualificationOf(store, id) {
  const q = store.ops.qualifications.find((x) => x.id === id);
  if (!q) throw notFound(`qualification ${id}`);
  return q;
}

function grant(
  store,
  pushOps,
  { accountId, qualificationId, expiresAt = "", notes = "", by },
) {
  qualificationOf(store, qualificationId);
  const memberQualification = make.memberQualification({
    accountId,
    qualificationId,
    grantedBy: by,
    grantedAt: new Date().toISOString(),
    expiresAt,
    notes,
  });
  pushOps({ type: "upsertMemberQualification", memberQualification });
  return memberQualification;
}

function state(store) {
  const t = trainingOf(store);
  const endorsementQueue = t.enrollments.flatMap((e) =>
    e.completions
      .filter((c) => c.status === "done")
      .map((c) => ({
        trackId: e.trackId,
        accountId: e.accountId,
        stepId: c.stepId,
        markedAt: c.markedAt ?? "",
        evidence: c.evidence,
      })),
  );
  return structuredClone({
    tracks: t.tracks,
    enrollments: t.enrollments.map(({ completions, ...e }) => ({
      ...e,
      completions: completions.map(({ markedAt, ...c }) => c),
    })),
    endorsementQueue,
    succession: t.succession,
    recommendations: t.recommendations,
    computedAt: t.computedAt,
  });
}

export const methods = {
  "training.state": (_p, { store }) => state(store),
  "training.reminders": (_p, { store }) =>
    structuredClone(trainingOf(store).reminders),
  "training.track.set": (p, { store, account, emit }) => {
    requireManager(store, account);
    if (!p?.name?.trim?.()) throw badRequest("name: required");
    if (!Array.isArray(p.steps) || p.steps.length === 0)
      throw badRequest("steps: at least one");
    const t = trainingOf(store);
    const steps = p.steps.map((s) => ({
      id: s.id || nextId(store, "step"),
      title: String(s.title ?? ""),
      kind: s.kind ?? "checklist",
      description: String(s.description ?? ""),
      evidenceRequired: s.evidenceRequired === true,
    }));
    const fields = {
      name: p.name,
      description: p.description ?? "",
      awardsQualificationId: p.awardsQualificationId ?? "",
      prerequisiteIds: p.prerequisiteIds ?? [],
      evaluatorQualificationId: p.evaluatorQualificationId ?? "",
      validityDays: p.validityDays ?? 0,
      steps,
    };
    let track;
    if (p.id) Object.assign((track = trackOf(t, p.id)), fields);
    else
      t.tracks.push(
        (track = makeTrack({ ...fields, id: nextId(store, "trk") })),
      );
    changed(emit);
    return structuredClone(track);
  },
  "training.track.setStatus": (p, { store, account, emit }) => {
    requireManager(store, account);
    if (!["active", "archived"].includes(p?.status))
      throw badRequest("status: unknown");
    trackOf(trainingOf(store), p.id).status = p.status;
    changed(emit);
    return null;
  },
  "training.enroll": (p, { store, account, emit }) => {
    const t = trainingOf(store);
    const track = trackOf(t, p?.trackId);
    if (track.status !== "active")
      throw new RpcError(409, "this track is archived");
    const held = store.ops.memberQualifications
      .filter((m) => m.accountId === account.id)
      .map((m) => m.qualificationId);
    const missing = track.prerequisiteIds.filter((id) => !held.includes(id));
    if (missing.length > 0)
      throw new RpcError(409, `missing prerequisite ${missing.join(", ")}`);
    const e = t.enrollments.find(
      (x) => x.trackId === track.id && x.accountId === account.id,
    );
    if (e) e.status = "enrolled";
    else
      t.enrollments.push({
        trackId: track.id,
        accountId: account.id,
        status: "enrolled",
        awardedAt: "",
        completions: [],
      });
    changed(emit);
    return null;
  },
  "training.withdraw": (p, { store, account, emit }) => {
    const e = enrollmentOf(trainingOf(store), p?.trackId, account.id);
    if (e.status === "completed")
      throw new RpcError(409, "a completed track cannot be left");
    e.status = "withdrawn";
    changed(emit);
    return null;
  },
  "training.step.mark": (p, { store, account, emit }) => {
    const t = trainingOf(store);
    const track = trackOf(t, p?.trackId);
    const step = track.steps.find((s) => s.id === p.stepId);
    if (!step) throw notFound("step");
    const e = enrollmentOf(t, track.id, account.id);
    const evidence = String(p.evidence ?? "").trim();
    if (step.evidenceRequired && !evidence)
      throw badRequest("evidence: required for this step");
    setCompletion(e, step.id, {
      status: "done",
      evidence,
      markedAt: new Date().toISOString(),
    });
    e.status = "in_progress";
    changed(emit);
    return null;
  },
  "training.step.endorse": (p, { store, account, emit, pushOps }) => {
    requireManager(store, account);
    const t = trainingOf(store);
    const track = trackOf(t, p?.trackId);
    const e = enrollmentOf(t, track.id, p.accountId);
    const c = e.completions.find((x) => x.stepId === p.stepId);
    if (!c || c.status !== "done")
      throw new RpcError(409, "this step is not waiting for endorsement");
    setCompletion(e, p.stepId, {
      status: p.approve ? "endorsed" : "rejected",
      note: String(p.note ?? ""),
      endorsedBy: account.id,
    });
    const complete = track.steps.every((s) =>
      e.completions.some((x) => x.stepId === s.id && x.status === "endorsed"),
    );
    if (complete) {
      e.status = "completed";
      e.awardedAt = new Date().toISOString();
      if (track.awardsQualificationId) {
        const expiresAt =
          track.validityDays > 0
            ? new Date(Date.now() + track.validityDays * 86400000).toISOString()
            : "";
        grant(store, pushOps, {
          accountId: e.accountId,
          qualificationId: track.awardsQualificationId,
          expiresAt,
          notes: track.name,
          by: account.id,
        });
      }
      fireTrigger({ store, emit }, "trackCompleted", {
        key: `${track.id}/${e.accountId}`,
        facts: {
          trackId: track.id,
          accountId: e.accountId,
          awards: track.awardsQualificationId,
        },
      });
    }
    changed(emit);
    return null;
  },
  "training.matrix": (_p, { store, account }) => {
    const caps = capabilitiesOf(store, account);
    const namesVisible =
      caps.includes("administrator") || caps.includes("manageOperations");
    const now = Date.now();
    const stateOf = (m) =>
      !m.expiresAt
        ? "valid"
        : Date.parse(m.expiresAt) < now
          ? "expired"
          : Date.parse(m.expiresAt) - now < 30 * 86400000
            ? "expiring"
            : "valid";
    const rows = store.ops.qualifications.map((q) => {
      const cells = store.ops.memberQualifications
        .filter((m) => m.qualificationId === q.id)
        .map((m) => ({
          accountId: m.accountId,
          state: stateOf(m),
          expiresAt: m.expiresAt,
        }));
      const count = (s) => cells.filter((c) => c.state === s).length;
      return {
        qualificationId: q.id,
        name: q.name,
        category: q.category,
        valid: count("valid"),
        expiring: count("expiring"),
        expired: count("expired"),
        requiredByOperations: 0,
        cells: namesVisible ? cells : [],
      };
    });
    return {
      namesVisible,
      members: [...store.accounts.values()].map((a) => a.id),
      gaps: [],
      rows,
    };
  },
  "training.succession.set": (p, { store, account, emit }) => {
    requireManager(store, account);
    if (!p?.role?.trim?.()) throw badRequest("role: required");
    const t = trainingOf(store);
    const plan = {
      id: p.id || nextId(store, "plan"),
      role: p.role,
      primaryId: p.primaryId ?? "",
      backupIds: p.backupIds ?? [],
      criteria: p.criteria ?? "",
      qualificationIds: p.qualificationIds ?? [],
    };
    t.succession = [...t.succession.filter((x) => x.id !== plan.id), plan];
    changed(emit);
    return plan;
  },
  "training.succession.remove": (p, { store, account, emit }) => {
    requireManager(store, account);
    const t = trainingOf(store);
    t.succession = t.succession.filter((x) => x.id !== p?.id);
    changed(emit);
    return null;
  },
  "ops.qualification.upsert": (p, { store, account, pushOps }) => {
    requireManager(store, account);
    if (!p?.name?.trim?.()) throw badRequest("name: required");
    const existing = p.id ? qualificationOf(store, p.id) : null;
    const qualification = make.qualification({
      ...existing,
      id: existing?.id ?? `qual_${crypto.randomUUID()}`,
      name: p.name,
      category: p.category ?? "",
      updatedAt: new Date().toISOString(),
      revision: (existing?.revision ?? 0) + 1,
    });
    pushOps({ type: "upsertQualification", qualification });
    return qualification;
  },
  "ops.qualification.grant": (p, { store, account, pushOps }) => {
    requireManager(store, account);
    if (
      store.ops.memberQualifications.some(
        (m) =>
          m.accountId === p?.accountId &&
          m.qualificationId === p?.qualificationId,
      )
    )
      throw new RpcError(409, `member already holds ${p.qualificationId}`);
    return grant(store, pushOps, { ...p, by: account.id });
  },
  "ops.qualification.revoke": (p, { store, account, pushOps }) => {
    requireManager(store, account);
    pushOps({
      type: "removeMemberQualification",
      accountId: p?.accountId,
      qualificationId: p?.qualificationId,
    });
    return null;
  },
};
