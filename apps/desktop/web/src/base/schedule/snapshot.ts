/**
 * The schedule as the pages hold it: a second numbered snapshot beside the
 * operations one, with availability rules, recurring series, their
 * occurrences, blackouts, waitlists and reminders.
 */
import { parseScheduleRecord } from "../parse/schedule";
import { isObject, list } from "../records";

export type Obj = Record<string, unknown>;

export interface AvailabilityRule extends Obj {
  id: string;
  accountId: string;
  kind: string;
  weekday: number;
  startMinute: number;
  endMinute: number;
  tz: string;
  startsAt: string;
  endsAt: string;
  note: string;
  privacy: string;
  revision: number;
}

export interface Series extends Obj {
  id: string;
  name: string;
  kind: string;
  description: string;
  tz: string;
  freq: string;
  interval: number;
  byWeekday: number[];
  startLocal: string;
  durationMinutes: number;
  untilLocal: string;
  count: number;
  capacity: number;
  minParticipants: number;
  rsvpDeadlineMinutes: number;
  reminderMinutes: number[];
  status: string;
  horizonDays: number;
  revision: number;
}

export interface Occurrence extends Obj {
  id: string;
  seriesId: string;
  operationId: string;
  scheduledAt: string;
  endsAt: string;
  status: string;
  revision: number;
}

export interface Blackout extends Obj {
  id: string;
  name: string;
  startsAt: string;
  endsAt: string;
  reason: string;
  revision: number;
}

export interface WaitlistEntry extends Obj {
  id: string;
  operationId: string;
  accountId: string;
  position: number;
  status: string;
}

export interface ScheduleSnapshot {
  seq: number;
  availability: AvailabilityRule[];
  series: Series[];
  occurrences: Occurrence[];
  blackouts: Blackout[];
  waitlist: WaitlistEntry[];
  reminders: Obj[];
}

export const SCHEDULE_LISTS = [
  "availability",
  "series",
  "occurrences",
  "blackouts",
  "waitlist",
  "reminders",
] as const;
export type ScheduleList = (typeof SCHEDULE_LISTS)[number];

export const emptySchedule = (): ScheduleSnapshot => ({
  seq: 0,
  availability: [],
  series: [],
  occurrences: [],
  blackouts: [],
  waitlist: [],
  reminders: [],
});

/** The server's answer laid over the empty snapshot; null without a numeric seq. */
export function scheduleFrom(answer: unknown): ScheduleSnapshot | null {
  if (!isObject(answer) || typeof answer.seq !== "number") return null;
  const out = { ...emptySchedule(), ...answer } as Record<string, unknown>;
  for (const name of SCHEDULE_LISTS)
    out[name] = list(out[name], (v) => parseScheduleRecord(name, v));
  return out as unknown as ScheduleSnapshot;
}

export interface StaffingConflict {
  kind: string;
  commitment: string;
  otherName: string;
  accountId: string;
  assetLabel: string;
}

export interface StaffingProjection {
  fillRisk: string;
  confirmed: number;
  capacity: number;
  tentative: number;
  unanswered: number;
  declined: number;
  waitlisted: number;
  minParticipants: number;
  availableMembers: number;
  absentMembers: number;
  computedAt: string;
  conflicts: StaffingConflict[];
}

const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const s = (v: unknown) => (typeof v === "string" ? v : "");

export function staffingFrom(answer: unknown): StaffingProjection | null {
  if (!isObject(answer) || typeof answer.fillRisk !== "string") return null;
  return {
    fillRisk: answer.fillRisk,
    confirmed: n(answer.confirmed),
    capacity: n(answer.capacity),
    tentative: n(answer.tentative),
    unanswered: n(answer.unanswered),
    declined: n(answer.declined),
    waitlisted: n(answer.waitlisted),
    minParticipants: n(answer.minParticipants),
    availableMembers: n(answer.availableMembers),
    absentMembers: n(answer.absentMembers),
    computedAt: s(answer.computedAt),
    conflicts: (Array.isArray(answer.conflicts) ? answer.conflicts : [])
      .filter(isObject)
      .map((c) => ({
        kind: s(c.kind),
        commitment: s(c.commitment),
        otherName: s(c.otherName),
        accountId: s(c.accountId),
        assetLabel: s(c.assetLabel),
      })),
  };
}
