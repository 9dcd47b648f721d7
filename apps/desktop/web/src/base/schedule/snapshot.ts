/**
 * The schedule as the pages hold it: a second numbered snapshot beside the
 * operations one, with availability rules, recurring series, their
 * occurrences, blackouts, waitlists and reminders.
 */
import { SCHEDULE_LISTS, parseScheduleRecord } from "../parse/schedule";
import { isObject, list, num, text } from "../records";

export { SCHEDULE_LISTS, type ScheduleList } from "../parse/schedule";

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

export function staffingFrom(answer: unknown): StaffingProjection | null {
  if (!isObject(answer) || typeof answer.fillRisk !== "string") return null;
  return {
    fillRisk: answer.fillRisk,
    confirmed: num(answer.confirmed),
    capacity: num(answer.capacity),
    tentative: num(answer.tentative),
    unanswered: num(answer.unanswered),
    declined: num(answer.declined),
    waitlisted: num(answer.waitlisted),
    minParticipants: num(answer.minParticipants),
    availableMembers: num(answer.availableMembers),
    absentMembers: num(answer.absentMembers),
    computedAt: text(answer.computedAt),
    conflicts: (Array.isArray(answer.conflicts) ? answer.conflicts : [])
      .filter(isObject)
      .map((c) => ({
        kind: text(c.kind),
        commitment: text(c.commitment),
        otherName: text(c.otherName),
        accountId: text(c.accountId),
        assetLabel: text(c.assetLabel),
      })),
  };
}
