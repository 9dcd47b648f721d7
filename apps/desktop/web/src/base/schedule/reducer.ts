/**
 * Applies one numbered schedule change. Pure: the old snapshot is never
 * changed. Every event moves the seq, even one of a type this version does
 * not know.
 */
import type { Obj, ScheduleList, ScheduleSnapshot } from "./snapshot";
import { parseScheduleRecord } from "../parse/schedule";
import { isObject } from "../records";

export interface ScheduleEvent {
  seq: number;
  op: Obj & { type?: unknown };
}

export const REMINDERS_KEPT = 200;

const UPSERT: Record<string, [ScheduleList, string]> = {
  upsertAvailability: ["availability", "rule"],
  upsertSeries: ["series", "series"],
  upsertOccurrence: ["occurrences", "occurrence"],
  upsertBlackout: ["blackouts", "blackout"],
  upsertWaitlist: ["waitlist", "entry"],
};
const REMOVE: Record<string, ScheduleList> = {
  removeAvailability: "availability",
  removeSeries: "series",
  removeOccurrence: "occurrences",
  removeBlackout: "blackouts",
  removeWaitlist: "waitlist",
};

const revision = (r: Obj) => (typeof r.revision === "number" ? r.revision : 0);

function upsert(rows: Obj[], record: Obj): Obj[] {
  const at = rows.findIndex((r) => r.id === record.id);
  if (at < 0) return [...rows, record];
  if (revision(rows[at]!) > revision(record)) return rows;
  const next = rows.slice();
  next[at] = record;
  return next;
}

function applyOp(s: ScheduleSnapshot, op: Obj): ScheduleSnapshot {
  const type = typeof op.type === "string" ? op.type : "";
  const up = UPSERT[type];
  if (up) {
    const [list, key] = up;
    const record = parseScheduleRecord(list, op[key]);
    if (!record) return s;
    return { ...s, [list]: upsert(s[list] as Obj[], record) };
  }
  const list = REMOVE[type];
  if (list) {
    const next = {
      ...s,
      [list]: (s[list] as Obj[]).filter((r) => r.id !== op.id),
    };
    if (list === "series")
      next.occurrences = s.occurrences.filter((o) => o.seriesId !== op.id);
    return next;
  }
  const record =
    type === "reminderDue" && parseScheduleRecord("reminders", op.record);
  if (record) {
    const kept = s.reminders.filter((r) => r.id !== record.id);
    return { ...s, reminders: [...kept, record].slice(-REMINDERS_KEPT) };
  }
  return s;
}

export function reduceSchedule(
  snapshot: ScheduleSnapshot,
  event: ScheduleEvent,
): ScheduleSnapshot {
  const moved = { ...snapshot, seq: event.seq };
  return isObject(event.op) ? applyOp(moved, event.op) : moved;
}
