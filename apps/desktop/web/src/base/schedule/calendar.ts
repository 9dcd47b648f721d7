/**
 * The calendar's entries from both snapshots, the month and week grids, the
 * placement of entries on days in the viewer's zone, and the agenda.
 */
import type { OpsSnapshot } from "../ops/snapshot";
import { parseTimestamp } from "../time";
import type { Occurrence, ScheduleSnapshot, Series } from "./snapshot";
import {
  addDays,
  addMonths,
  dayKey,
  firstOfMonth,
  monthOf,
  weekdayOf,
} from "./zones";

export type EntryKind = "operation" | "planned" | "blackout" | "absence";

export interface CalendarEntry {
  id: string;
  kind: EntryKind;
  title: string;
  startsAt: string;
  endsAt: string;
  status: string;
  sourceTz: string;
  operationId: string;
  seriesId: string;
  occurrenceId: string;
  mine: boolean;
  rsvp: string;
  opKind: string;
}

export const DEFAULT_MINUTES = 120;
export const MAX_SPAN_DAYS = 62;

const SHOWN_OPERATION: ReadonlySet<string> = new Set([
  "draft",
  "published",
  "staging",
  "live",
  "completing",
  "completed",
  "cancelled",
]);

export interface Viewer {
  selfId: string;
  /** Holds manageOperations: sees drafts. */
  manager: boolean;
}

const later = (a: string, b: string) => {
  const x = parseTimestamp(a);
  const y = parseTimestamp(b);
  return x !== null && y !== null && x > y;
};

function operationEnd(
  scheduledAt: string,
  occurrence: Occurrence | undefined,
  series: Series | undefined,
): string {
  if (occurrence && later(occurrence.endsAt, scheduledAt))
    return occurrence.endsAt;
  const start = parseTimestamp(scheduledAt);
  if (start === null) return scheduledAt;
  const minutes =
    series && typeof series.durationMinutes === "number"
      ? series.durationMinutes
      : DEFAULT_MINUTES;
  return new Date(start + minutes * 60_000).toISOString();
}

const blank = {
  status: "",
  sourceTz: "",
  operationId: "",
  seriesId: "",
  occurrenceId: "",
  mine: false,
  rsvp: "",
  opKind: "",
};

export function calendarEntries(
  ops: OpsSnapshot,
  schedule: ScheduleSnapshot,
  viewer: Viewer,
): CalendarEntry[] {
  const series = new Map(schedule.series.map((s) => [s.id, s]));
  const out: CalendarEntry[] = [];
  for (const op of ops.operations) {
    if (!op.scheduledAt || !SHOWN_OPERATION.has(op.status)) continue;
    if (op.status === "draft" && !viewer.manager) continue;
    const occurrence = schedule.occurrences.find(
      (o) => o.operationId === op.id,
    );
    const from = occurrence ? series.get(occurrence.seriesId) : undefined;
    const mine = ops.participations.find(
      (p) => p.operationId === op.id && p.accountId === viewer.selfId,
    );
    out.push({
      ...blank,
      id: `op:${op.id}`,
      kind: "operation",
      title: op.name,
      startsAt: op.scheduledAt,
      endsAt: operationEnd(op.scheduledAt, occurrence, from),
      status: op.status,
      sourceTz: from?.tz ?? "",
      operationId: op.id,
      seriesId: from?.id ?? "",
      occurrenceId: occurrence?.id ?? "",
      mine:
        viewer.selfId !== "" &&
        (mine !== undefined || op.commanderId === viewer.selfId),
      rsvp: mine?.rsvp ?? "",
      opKind: op.kind,
    });
  }
  for (const o of schedule.occurrences) {
    if (o.operationId || o.status === "cancelled") continue;
    const s = series.get(o.seriesId);
    if (!s || s.status === "ended") continue;
    out.push({
      ...blank,
      id: `occ:${o.id}`,
      kind: "planned",
      title: s.name,
      startsAt: o.scheduledAt,
      endsAt: o.endsAt,
      status: o.status,
      sourceTz: s.tz,
      seriesId: s.id,
      occurrenceId: o.id,
      opKind: s.kind,
    });
  }
  for (const b of schedule.blackouts)
    out.push({
      ...blank,
      id: `blk:${b.id}`,
      kind: "blackout",
      title: b.name,
      startsAt: b.startsAt,
      endsAt: b.endsAt,
    });
  for (const r of schedule.availability) {
    if (r.kind !== "absence" || r.accountId !== viewer.selfId || !viewer.selfId)
      continue;
    out.push({
      ...blank,
      id: `abs:${r.id}`,
      kind: "absence",
      title: r.note,
      startsAt: r.startsAt,
      endsAt: r.endsAt,
      sourceTz: r.tz,
      mine: true,
    });
  }
  const text = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
  return out.sort((a, b) => text(a.startsAt, b.startsAt) || text(a.id, b.id));
}

export type Scope = "all" | "mine" | "training";

export function inScope(e: CalendarEntry, scope: Scope): boolean {
  if (scope === "all" || e.kind === "blackout") return true;
  if (scope === "mine") return e.mine;
  return e.opKind === "training";
}

// ---- grids ------------------------------------------------------------------

/** The days a month view shows: from the Monday on or before the 1st, 42 or 35. */
export function monthDays(cursor: string): string[] {
  const first = firstOfMonth(cursor);
  const start = addDays(first, 1 - weekdayOf(first));
  const days = Array.from({ length: 42 }, (_, i) => addDays(start, i));
  const month = monthOf(cursor);
  return days.slice(35).every((d) => monthOf(d) !== month)
    ? days.slice(0, 35)
    : days;
}

/** Monday to Sunday of the week holding the cursor. */
export function weekDays(cursor: string): string[] {
  const start = addDays(cursor, 1 - weekdayOf(cursor));
  return Array.from({ length: 7 }, (_, i) => addDays(start, i));
}

/**
 * The days an entry covers in a zone, at most 62. An end at exactly
 * midnight does not cover the day it opens.
 */
export function coveredDays(e: CalendarEntry, tz: string): string[] {
  const start = parseTimestamp(e.startsAt);
  if (start === null) return [];
  const first = dayKey(start, tz);
  const end = parseTimestamp(e.endsAt);
  const last = end !== null && end > start ? dayKey(end - 1, tz) : first;
  const days = [first];
  while (days.length < MAX_SPAN_DAYS && days[days.length - 1]! < last)
    days.push(addDays(days[days.length - 1]!, 1));
  return days;
}

/** The entries of each shown day, in entry order. */
export function placeEntries(
  entries: CalendarEntry[],
  days: string[],
  tz: string,
): Map<string, CalendarEntry[]> {
  const shown = new Map(days.map((d) => [d, [] as CalendarEntry[]]));
  for (const e of entries)
    for (const d of coveredDays(e, tz)) shown.get(d)?.push(e);
  return shown;
}

export const AGENDA_LIMIT = 60;

/** Entries not yet over, the first 60, grouped by start day ascending. */
export function agenda(
  entries: CalendarEntry[],
  now: number,
  tz: string,
): { day: string; entries: CalendarEntry[] }[] {
  const upcoming = entries
    .filter((e) => {
      const at = parseTimestamp(e.endsAt) ?? parseTimestamp(e.startsAt);
      return at !== null && at >= now;
    })
    .slice(0, AGENDA_LIMIT);
  const groups = new Map<string, CalendarEntry[]>();
  for (const e of upcoming) {
    const day = dayKey(parseTimestamp(e.startsAt) ?? 0, tz);
    groups.set(day, [...(groups.get(day) ?? []), e]);
  }
  return [...groups.keys()]
    .sort()
    .map((day) => ({ day, entries: groups.get(day)! }));
}

/** Previous or next: a month in the month view (to its 1st), else a week. */
export function moveCursor(
  cursor: string,
  view: "month" | "week" | "agenda",
  step: 1 | -1,
): string {
  return view === "month" ? addMonths(cursor, step) : addDays(cursor, 7 * step);
}

// ---- form values ----------------------------------------------------------------

/** "60, word, -5, 1440" → [60, 1440]: only finite numbers above 0 remain. */
export const parseReminders = (text: string): number[] =>
  text
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part !== "")
    .map(Number)
    .filter((n) => Number.isFinite(n) && n > 0);

/** A time text ("19:30") as minutes after midnight, kept to 0-1440; unreadable as 0. */
export function minutesOf(text: string): number {
  const m = /^(\d{1,2}):(\d{2})$/.exec(text.trim());
  if (!m) return 0;
  const n = Number(m[1]) * 60 + Number(m[2]);
  return Math.min(1440, Math.max(0, n));
}

export const clamp = (n: number, lo: number, hi: number, fallback: number) =>
  Number.isFinite(n) ? Math.min(hi, Math.max(lo, Math.round(n))) : fallback;

export const ZONE_SUGGESTIONS = [
  "UTC",
  "Europe/London",
  "Europe/Berlin",
  "America/New_York",
  "America/Chicago",
  "America/Denver",
  "America/Los_Angeles",
  "Australia/Sydney",
  "Asia/Tokyo",
];

export const zoneSuggestions = (viewer: string) => [
  ...new Set([viewer, ...ZONE_SUGGESTIONS]),
];
