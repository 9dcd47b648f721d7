// Readiness of an operation as the server judges it: findings from the
// operations snapshot (optionally with a what-if plan laid over a copy),
// overrides with their reasons, qualification requirements, stored runs, the
// matcher's policy and its accepted/rejected counters, and the crew ranking.
import { accountById } from "./store.mjs";

export function createPreflightState() {
  return {
    overrides: new Map(), // operationId → Map findingId → {by, at, reason}
    requirements: new Map(), // operationId → [requirement]
    runs: new Map(), // operationId → [result]
    last: new Map(), // operationId → {verdict, blockers}
    policy: {
      fairnessEnabled: true,
      fairnessWindowDays: 30,
      weights: {
        qualification: 3,
        availability: 2,
        conflict: 2,
        rsvp: 2,
        preference: 1,
        fairness: 1,
      },
    },
    feedback: { accepted: 0, rejected: 0 },
    counter: 0,
  };
}

export const preflightOf = (store) =>
  (store.preflight ??= createPreflightState());

const label = (key, args = {}) => ({ key, args });
const ref = (kind, id, text) => ({ kind, id, label: text });

// The participations with a plan laid over them: moves and drop-outs.
function planned(ops, operationId, scenario) {
  const list = ops.participations
    .filter((p) => p.operationId === operationId)
    .map((p) => ({ ...p }));
  for (const move of scenario?.assign ?? []) {
    const p = list.find((x) => x.accountId === move.accountId);
    if (p) Object.assign(p, { unitId: move.unitId, role: move.role ?? p.role });
    else
      list.push({
        operationId,
        accountId: move.accountId,
        unitId: move.unitId,
        role: move.role ?? "",
        rsvp: "yes",
        checkedInAt: "",
      });
  }
  for (const drop of scenario?.rsvp ?? []) {
    const p = list.find((x) => x.accountId === drop.accountId);
    if (p) p.rsvp = drop.rsvp ?? "no";
  }
  return list;
}

export function evaluate(
  store,
  operationId,
  { scenario = null, by = "", trigger = "manual" } = {},
) {
  const ops = store.ops;
  const state = preflightOf(store);
  const op = ops.operations.find((o) => o.id === operationId);
  if (!op) return null;
  const now = new Date().toISOString();
  const nameOf = (id) => accountById(store, id)?.displayName ?? id;
  const people = planned(ops, operationId, scenario);
  const present = people.filter((p) => p.rsvp !== "no");
  const units = ops.units.filter((u) => u.operationId === operationId);
  const assets = ops.eventAssets.filter((a) => a.operationId === operationId);
  const requirements = state.requirements.get(operationId) ?? [];
  const held = (accountId, qualificationId) =>
    ops.memberQualifications.some(
      (q) => q.accountId === accountId && q.qualificationId === qualificationId,
    );
  const qualName = (id) =>
    ops.qualifications.find((q) => q.id === id)?.name ?? id;
  const findings = [];
  const add = (id, check, severity, key, args, refs = [], hint = true) =>
    findings.push({
      id,
      check,
      severity,
      label: label(`pfl.${key}`, args),
      hint: label(hint ? `pfl.${key}.hint` : "", args),
      provenance: "derived",
      refs,
      observedAt: now,
      overrideRecord: null,
    });
  const checks = {};

  // commander
  const commander = people.find((p) => p.accountId === op.commanderId);
  if (!op.commanderId)
    add("commander:missing", "commander", "blocker", "commander.missing", {});
  else if (commander?.rsvp === "no")
    add(
      "commander:declined",
      "commander",
      "blocker",
      "commander.declined",
      { name: nameOf(op.commanderId) },
      [ref("participant", op.commanderId, nameOf(op.commanderId))],
    );
  else if (!commander)
    add(
      "commander:absent",
      "commander",
      "warning",
      "commander.notParticipating",
      { name: nameOf(op.commanderId) },
      [ref("participant", op.commanderId, nameOf(op.commanderId))],
    );
  checks.commander = "ok";

  // leaders and roster
  for (const u of units) {
    if (!u.leaderId)
      add(
        `leaders:none:${u.id}`,
        "leaders",
        "warning",
        "leaders.none",
        { unit: u.name },
        [ref("unit", u.id, u.name)],
      );
    if (!present.some((p) => p.unitId === u.id))
      add(
        `roster:empty:${u.id}`,
        "roster",
        "warning",
        "roster.emptyUnit",
        { unit: u.name },
        [ref("unit", u.id, u.name)],
      );
  }
  checks.leaders = units.length ? "ok" : "skipped";
  if (present.length === 0)
    add("roster:nobody", "roster", "blocker", "roster.nobody", {});
  const unassigned = present.filter((p) => !p.unitId);
  if (unassigned.length > 0 && units.length > 0)
    add(
      "roster:unassigned",
      "roster",
      "suggestion",
      "roster.unassigned",
      { count: unassigned.length },
      unassigned.map((p) =>
        ref("participant", p.accountId, nameOf(p.accountId)),
      ),
    );
  checks.roster = "ok";

  // crew stations
  for (const a of assets)
    for (const seat of a.crew)
      if (!seat.accountId)
        add(
          `stations:open:${a.id}:${seat.station}`,
          "stations",
          "warning",
          "stations.open",
          { asset: a.label, station: seat.station },
          [ref("eventAsset", a.id, a.label)],
        );
  checks.stations = assets.length ? "ok" : "skipped";

  // qualifications
  if (requirements.length === 0)
    add("qual:none", "qualifications", "info", "qual.noRequirements", {});
  for (const r of requirements) {
    const inScope = (u) => !r.unitId || u.id === r.unitId;
    if (r.scope === "leader") {
      for (const u of units.filter(inScope))
        if (u.leaderId && !held(u.leaderId, r.qualificationId))
          add(
            `qual:leader:${r.id}:${u.id}`,
            "qualifications",
            "blocker",
            "qual.leaderMissing",
            {
              unit: u.name,
              qualification: qualName(r.qualificationId),
              name: nameOf(u.leaderId),
            },
            [
              ref("unit", u.id, u.name),
              ref(
                "qualification",
                r.qualificationId,
                qualName(r.qualificationId),
              ),
            ],
          );
    } else if (r.scope === "member") {
      const members = present.filter(
        (p) => p.unitId && (!r.unitId || p.unitId === r.unitId),
      );
      const holding = members.filter((p) =>
        held(p.accountId, r.qualificationId),
      ).length;
      const needed = r.minCount > 0 ? r.minCount : members.length;
      if (holding < needed)
        add(
          `qual:members:${r.id}`,
          "qualifications",
          "warning",
          "qual.membersShort",
          {
            qualification: qualName(r.qualificationId),
            have: holding,
            need: needed,
          },
          [
            ref("requirement", r.id, ""),
            ref(
              "qualification",
              r.qualificationId,
              qualName(r.qualificationId),
            ),
          ],
        );
    } else {
      for (const a of assets)
        for (const seat of a.crew)
          if (
            seat.accountId &&
            (!r.station || r.station === seat.station) &&
            !held(seat.accountId, r.qualificationId)
          )
            add(
              `qual:station:${r.id}:${a.id}:${seat.station}`,
              "qualifications",
              "warning",
              "qual.stationMissing",
              {
                asset: a.label,
                station: seat.station,
                qualification: qualName(r.qualificationId),
              },
              [
                ref("eventAsset", a.id, a.label),
                ref(
                  "qualification",
                  r.qualificationId,
                  qualName(r.qualificationId),
                ),
              ],
            );
    }
  }
  checks.qualifications = "ok";

  // assets, availability, logistics, comms, health
  if (assets.length === 0)
    add("assets:none", "assets", "suggestion", "assets.none", {});
  checks.assets = "ok";
  if (!op.scheduledAt)
    add(
      "avail:unscheduled",
      "availability",
      "warning",
      "avail.unscheduled",
      {},
    );
  checks.availability = op.scheduledAt ? "ok" : "skipped";
  const needs = ops.requirements.filter((r) => r.operationId === operationId);
  checks.logistics = needs.length ? "ok" : "skipped";
  const groups = ops.commsGroups.filter((g) => g.operationId === operationId);
  const templates = ops.roomTemplates.filter(
    (t) => t.operationId === operationId,
  );
  if (groups.length === 0 && templates.length === 0)
    add("comms:none", "comms", "warning", "comms.none", {});
  checks.comms = "ok";
  if (!store.voice)
    add("health:noVoice", "health", "warning", "health.noVoice", {});
  checks.health = "ok";

  const overrides = state.overrides.get(operationId) ?? new Map();
  for (const f of findings) {
    const o = overrides.get(f.id);
    if (o && f.severity !== "info") f.overrideRecord = { ...o };
  }
  const count = (severity) =>
    findings.filter((f) => f.severity === severity && !f.overrideRecord).length;
  const overridden = findings.filter((f) => f.overrideRecord).length;
  const blockers = count("blocker");
  const verdict =
    blockers > 0
      ? "noGo"
      : findings.some((f) => f.overrideRecord && f.severity === "blocker")
        ? "goWithOverrides"
        : "go";
  const result = {
    operationId,
    operationName: op.name,
    operationStatus: op.status,
    version: 0,
    trigger: scenario ? "whatIf" : trigger,
    computedAt: now,
    by,
    verdict,
    blockers,
    warnings: count("warning"),
    suggestions: count("suggestion"),
    overridden,
    findings,
    checks,
    sources: [
      { domain: "operations", state: "live" },
      { domain: "schedule", state: "derived" },
      { domain: "logistics", state: needs.length ? "live" : "unavailable" },
      { domain: "server", state: "live" },
    ],
    requirements: structuredClone(requirements),
    scenario: scenario ?? null,
  };
  if (!scenario) state.last.set(operationId, { verdict, blockers });
  return result;
}

const FACTORS = [
  "qualification",
  "availability",
  "conflict",
  "rsvp",
  "preference",
  "fairness",
];

// The members ranked for a unit role or a crew seat. Availability and
// preference are not known to this server, so they come back unknown (null).
export function match(
  store,
  { operationId, unitId, eventAssetId, station, limit },
) {
  const ops = store.ops;
  const state = preflightOf(store);
  const requirements = (state.requirements.get(operationId) ?? []).filter(
    (r) =>
      eventAssetId
        ? r.scope === "station" && (!r.station || r.station === station)
        : r.scope !== "station" && (!r.unitId || r.unitId === unitId),
  );
  const required = [...new Set(requirements.map((r) => r.qualificationId))];
  const weights = state.policy.weights;
  const candidates = [];
  for (const account of store.accounts.values()) {
    if (account.disabled) continue;
    const mine = ops.participations.find(
      (p) => p.operationId === operationId && p.accountId === account.id,
    );
    const holds = required.filter((q) =>
      ops.memberQualifications.some(
        (m) => m.accountId === account.id && m.qualificationId === q,
      ),
    ).length;
    const seated = ops.eventAssets.some(
      (a) =>
        a.operationId === operationId &&
        a.crew.some(
          (c) =>
            c.accountId === account.id &&
            !(a.id === eventAssetId && c.station === station),
        ),
    );
    const load = ops.participations.filter(
      (p) => p.accountId === account.id && p.unitId,
    ).length;
    const rsvpScore =
      { yes: 1, maybe: 0.5, no: 0, none: 0.3 }[mine?.rsvp] ?? 0.2;
    const scores = {
      qualification: required.length ? holds / required.length : 1,
      availability: null,
      conflict: seated ? 0.5 : 1,
      rsvp: rsvpScore,
      preference: null,
      fairness: state.policy.fairnessEnabled
        ? Math.max(0, 1 - load * 0.2)
        : null,
    };
    const labels = {
      qualification:
        required.length === 0
          ? "qual.none"
          : holds === required.length
            ? "qual.all"
            : holds
              ? "qual.some"
              : "qual.none_held",
      availability: "avail.unknown",
      conflict: seated ? "conflict.otherStation" : "conflict.none",
      rsvp: mine
        ? ({ yes: "rsvp.yes", maybe: "rsvp.maybe", no: "rsvp.no" }[mine.rsvp] ??
          "rsvp.unanswered")
        : "rsvp.notJoined",
      preference: "pref.unknown",
      fairness: state.policy.fairnessEnabled ? "fair.load" : "fair.off",
    };
    const factors = FACTORS.map((key) => ({
      key,
      weight: weights[key],
      score: scores[key],
      label: {
        key: `mat.factor.${labels[key]}`,
        args: { held: holds, required: required.length, count: load },
      },
    }));
    const known = factors.filter((f) => f.score !== null);
    const weightSum = known.reduce((s, f) => s + f.weight, 0);
    const total = weightSum
      ? known.reduce((s, f) => s + f.weight * f.score, 0) / weightSum
      : 0;
    const seat = ops.eventAssets
      .filter((a) => a.operationId === operationId)
      .flatMap((a) => a.crew.filter((c) => c.accountId === account.id))[0];
    candidates.push({
      accountId: account.id,
      callsign: mine?.callsign || account.displayName,
      currentUnitId: mine?.unitId ?? "",
      currentRole: mine?.role ?? "",
      currentStation: seat?.station ?? "",
      excluded: mine?.rsvp === "no",
      total: Math.round(total * 1000) / 1000,
      recentLoad: load,
      factors,
    });
  }
  candidates.sort(
    (a, b) =>
      Number(a.excluded) - Number(b.excluded) ||
      b.total - a.total ||
      (a.callsign < b.callsign ? -1 : 1),
  );
  return {
    candidates: limit > 0 ? candidates.slice(0, limit) : candidates,
    considered: candidates.length,
    requiredQualifications: required,
    policy: structuredClone(state.policy),
  };
}
