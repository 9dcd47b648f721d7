// schedule.*: the schedule snapshot and its writes. Each change goes out as a
// "scheduleEvent" with the schedule's next seq on the "schedule" stream.
// Series are expanded into occurrences here; an occurrence that starts within
// the series' horizon becomes an operation at once.
import { badRequest, notFound } from "../errors.mjs";
import { make } from "../state/ops-records.mjs";
import {
  applySchedule,
  expand,
  scheduleOf,
  wallToUtc,
} from "../state/schedule.mjs";
import { nextId } from "../state/store.mjs";

const text = (v, fallback = "") => (typeof v === "string" ? v : fallback);
const count = (v, lo, hi, fallback) =>
  typeof v === "number" && Number.isFinite(v)
    ? Math.min(hi, Math.max(lo, Math.round(v)))
    : fallback;

function need(params) {
  if (!params || typeof params !== "object")
    throw badRequest("params: required");
  return params;
}

function find(store, list, id, what) {
  const record = scheduleOf(store)[list].find((r) => r.id === id);
  if (!record) throw notFound(what);
  return record;
}

const push = (store, emit, op) => {
  const event = applySchedule(store, op);
  emit("schedule", { type: "scheduleEvent", event });
  return event;
};

const HORIZON_DAYS = 14;

function seriesFields(p, base = {}) {
  const tz = text(p.tz, base.tz ?? "UTC") || "UTC";
  try {
    new Intl.DateTimeFormat("en-US", { timeZone: tz });
  } catch {
    throw badRequest("tz: unknown time zone");
  }
  const fields = {
    name: text(p.name, base.name).trim(),
    kind: text(p.kind, base.kind ?? "operation"),
    description: text(p.description, base.description ?? ""),
    tz,
    freq: ["once", "daily", "weekly", "monthly"].includes(p.freq)
      ? p.freq
      : (base.freq ?? "weekly"),
    interval: count(p.interval, 1, 52, base.interval ?? 1),
    byWeekday: Array.isArray(p.byWeekday)
      ? p.byWeekday.filter((d) => d >= 1 && d <= 7)
      : (base.byWeekday ?? []),
    startLocal: text(p.startLocal, base.startLocal),
    durationMinutes: count(
      p.durationMinutes,
      5,
      10080,
      base.durationMinutes ?? 120,
    ),
    untilLocal: text(p.untilLocal, base.untilLocal ?? ""),
    count: count(p.count, 0, 10000, base.count ?? 0),
    capacity: count(p.capacity, 0, 10000, base.capacity ?? 0),
    minParticipants: count(
      p.minParticipants,
      0,
      10000,
      base.minParticipants ?? 0,
    ),
    rsvpDeadlineMinutes: count(
      p.rsvpDeadlineMinutes,
      0,
      100000,
      base.rsvpDeadlineMinutes ?? 0,
    ),
    reminderMinutes: Array.isArray(p.reminderMinutes)
      ? p.reminderMinutes.filter((n) => typeof n === "number" && n > 0)
      : (base.reminderMinutes ?? [60]),
  };
  if (!fields.name) throw badRequest("name: required");
  if (!/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}$/.test(fields.startLocal))
    throw badRequest("startLocal: required");
  return fields;
}

// Lays the series' occurrences out again from a wall date on (all when empty).
function layOut(store, series, { emit, pushOps, account }, fromLocalDate = "") {
  const s = scheduleOf(store);
  for (const o of s.occurrences.filter(
    (o) => o.seriesId === series.id && !o.operationId,
  )) {
    const local = o.local ?? "";
    if (!fromLocalDate || local.slice(0, 10) >= fromLocalDate)
      push(store, emit, { type: "removeOccurrence", id: o.id });
  }
  const taken = new Set(
    s.occurrences.filter((o) => o.seriesId === series.id).map((o) => o.local),
  );
  for (const local of expand(series)) {
    if (
      taken.has(local) ||
      (fromLocalDate && local.slice(0, 10) < fromLocalDate)
    )
      continue;
    const start = wallToUtc(local, series.tz);
    if (start === null) continue;
    const occurrence = {
      id: nextId(store, "occ"),
      seriesId: series.id,
      operationId: "",
      scheduledAt: new Date(start).toISOString(),
      endsAt: new Date(start + series.durationMinutes * 60_000).toISOString(),
      status: "planned",
      local,
      revision: 1,
    };
    if (
      series.status === "active" &&
      start - Date.now() <= series.horizonDays * 86_400_000 &&
      start > Date.now()
    ) {
      const operation = make.operation({
        id: nextId(store, "op"),
        name: series.name,
        kind: series.kind,
        description: series.description,
        status: "published",
        scheduledAt: occurrence.scheduledAt,
        commanderId: account.id,
        createdBy: account.id,
        revision: 1,
      });
      pushOps({ type: "upsertOperation", operation });
      occurrence.operationId = operation.id;
      occurrence.status = "materialized";
    }
    push(store, emit, { type: "upsertOccurrence", occurrence });
  }
}

function staffing(store, operationId) {
  const op = store.ops.operations.find((o) => o.id === operationId);
  if (!op) throw notFound("operation");
  const s = scheduleOf(store);
  const occurrence = s.occurrences.find((o) => o.operationId === operationId);
  const series =
    occurrence && s.series.find((x) => x.id === occurrence.seriesId);
  const people = store.ops.participations.filter(
    (p) => p.operationId === operationId,
  );
  const by = (rsvp) => people.filter((p) => p.rsvp === rsvp).length;
  const confirmed = by("yes");
  const minimum = series?.minParticipants ?? 0;
  const start = Date.parse(op.scheduledAt);
  const absent = s.availability.filter(
    (r) =>
      r.kind === "absence" &&
      Date.parse(r.startsAt) <= start &&
      Date.parse(r.endsAt) > start,
  );
  const end = start + (series?.durationMinutes ?? 120) * 60_000;
  const conflicts = s.blackouts
    .filter((b) => Date.parse(b.startsAt) < end && Date.parse(b.endsAt) > start)
    .map((b) => ({
      kind: "blackout",
      commitment: "",
      otherName: b.name,
      accountId: "",
      assetLabel: "",
    }));
  return {
    fillRisk:
      confirmed >= Math.max(1, minimum) ? "ok" : confirmed > 0 ? "risk" : "low",
    confirmed,
    capacity: series?.capacity ?? 0,
    tentative: by("maybe"),
    unanswered: by("none"),
    declined: by("no"),
    waitlisted: s.waitlist.filter(
      (w) => w.operationId === operationId && w.status === "waiting",
    ).length,
    minParticipants: minimum,
    availableMembers: s.availability.filter((r) => r.kind === "window").length,
    absentMembers: new Set(absent.map((r) => r.accountId)).size,
    computedAt: new Date().toISOString(),
    conflicts,
  };
}

export const methods = {
  "schedule.snapshot": (_, { store }) => {
    const s = structuredClone(scheduleOf(store));
    for (const o of s.occurrences) delete o.local;
    return s;
  },
  "schedule.availability.set": (params, { store, account, emit }) => {
    const p = need(params);
    const kind =
      p.kind === "absence"
        ? "absence"
        : p.kind === "preferred"
          ? "preferred"
          : "window";
    if (kind === "absence" && !(Date.parse(p.startsAt) < Date.parse(p.endsAt)))
      throw badRequest("endsAt: must be after startsAt");
    const existing = p.id ? find(store, "availability", p.id, "rule") : null;
    const rule = {
      id: existing?.id ?? nextId(store, "av"),
      accountId: account.id,
      kind,
      weekday: count(p.weekday, 1, 7, 1),
      startMinute: count(p.startMinute, 0, 1440, 0),
      endMinute: count(p.endMinute, 0, 1440, 0),
      tz: text(p.tz, "UTC"),
      startsAt: text(p.startsAt),
      endsAt: text(p.endsAt),
      note: text(p.note),
      privacy: p.privacy === "private" ? "private" : "org",
      revision: (existing?.revision ?? 0) + 1,
    };
    push(store, emit, { type: "upsertAvailability", rule });
    return rule;
  },
  "schedule.availability.remove": (params, { store, emit }) => {
    find(store, "availability", need(params).id, "rule");
    push(store, emit, { type: "removeAvailability", id: params.id });
    return null;
  },
  "schedule.series.create": (params, ctx) => {
    const series = {
      id: nextId(ctx.store, "ser"),
      ...seriesFields(need(params)),
      status: "active",
      horizonDays: HORIZON_DAYS,
      revision: 1,
    };
    push(ctx.store, ctx.emit, { type: "upsertSeries", series });
    layOut(ctx.store, series, ctx);
    return series;
  },
  "schedule.series.update": (params, ctx) => {
    const p = need(params);
    const old = find(ctx.store, "series", p.id, "series");
    if (
      p.scope === "future" &&
      !/^\d{4}-\d{2}-\d{2}$/.test(text(p.fromLocalDate))
    )
      throw badRequest("fromLocalDate: required for this and future");
    const series = {
      ...old,
      ...seriesFields(p, old),
      revision: old.revision + 1,
    };
    push(ctx.store, ctx.emit, { type: "upsertSeries", series });
    layOut(ctx.store, series, ctx, p.scope === "future" ? p.fromLocalDate : "");
    return series;
  },
  "schedule.series.setStatus": (params, { store, emit }) => {
    const p = need(params);
    if (!["active", "paused", "ended"].includes(p.status))
      throw badRequest("status: unknown");
    const series = { ...find(store, "series", p.id, "series") };
    series.status = p.status;
    series.revision += 1;
    push(store, emit, { type: "upsertSeries", series });
    return series;
  },
  "schedule.series.remove": (params, { store, emit }) => {
    find(store, "series", need(params).id, "series");
    push(store, emit, { type: "removeSeries", id: params.id });
    return null;
  },
  "schedule.occurrence.update": (params, { store, emit }) => {
    const p = need(params);
    const o = { ...find(store, "occurrences", p.id, "occurrence") };
    if (typeof p.scheduledAt === "string" && p.scheduledAt) {
      const length = Date.parse(o.endsAt) - Date.parse(o.scheduledAt);
      o.scheduledAt = p.scheduledAt;
      o.endsAt = new Date(
        Date.parse(p.scheduledAt) + (length > 0 ? length : 0),
      ).toISOString();
      o.status = "rescheduled";
    } else if (["planned", "cancelled"].includes(p.status)) o.status = p.status;
    else throw badRequest("scheduledAt or status: required");
    o.revision += 1;
    push(store, emit, { type: "upsertOccurrence", occurrence: o });
    return o;
  },
  "schedule.blackout.upsert": (params, { store, emit }) => {
    const p = need(params);
    if (!text(p.name).trim()) throw badRequest("name: required");
    if (!(Date.parse(p.startsAt) < Date.parse(p.endsAt)))
      throw badRequest("endsAt: must be after startsAt");
    const existing = p.id ? find(store, "blackouts", p.id, "blackout") : null;
    const blackout = {
      id: existing?.id ?? nextId(store, "blk"),
      name: p.name.trim(),
      startsAt: p.startsAt,
      endsAt: p.endsAt,
      reason: text(p.reason),
      revision: (existing?.revision ?? 0) + 1,
    };
    push(store, emit, { type: "upsertBlackout", blackout });
    return blackout;
  },
  "schedule.blackout.remove": (params, { store, emit }) => {
    find(store, "blackouts", need(params).id, "blackout");
    push(store, emit, { type: "removeBlackout", id: params.id });
    return null;
  },
  "schedule.waitlist.join": (params, { store, account, emit }) => {
    const p = need(params);
    if (!store.ops.operations.some((o) => o.id === p.operationId))
      throw notFound("operation");
    const s = scheduleOf(store);
    const mine = s.waitlist.find(
      (w) =>
        w.operationId === p.operationId &&
        w.accountId === account.id &&
        w.status === "waiting",
    );
    if (mine) return mine;
    const entry = {
      id: nextId(store, "wl"),
      operationId: p.operationId,
      accountId: account.id,
      position:
        s.waitlist.filter(
          (w) => w.operationId === p.operationId && w.status === "waiting",
        ).length + 1,
      status: "waiting",
      revision: 1,
    };
    push(store, emit, { type: "upsertWaitlist", entry });
    return entry;
  },
  "schedule.waitlist.leave": (params, { store, account, emit }) => {
    const p = need(params);
    const mine = scheduleOf(store).waitlist.find(
      (w) => w.operationId === p.operationId && w.accountId === account.id,
    );
    if (mine) push(store, emit, { type: "removeWaitlist", id: mine.id });
    return null;
  },
  "schedule.staffing": (params, { store }) =>
    staffing(store, text(need(params).operationId)),
};
