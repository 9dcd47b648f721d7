/**
 * The schedule's records as the server sends them: each needs a text id;
 * a text or number field of the wrong kind is left out, a list of the wrong
 * kind is empty.
 */
import { type Field, type Obj, shape } from "../records";

/** The schedule's lists, each read by its own parser below. */
export const SCHEDULE_LISTS = [
  "availability",
  "series",
  "occurrences",
  "blackouts",
  "waitlist",
  "reminders",
] as const;
export type ScheduleList = (typeof SCHEDULE_LISTS)[number];

const numbers = (v: unknown): number[] =>
  Array.isArray(v)
    ? v.filter((x): x is number => typeof x === "number" && Number.isFinite(x))
    : [];

const spec = (
  textNames: string,
  numNames: string,
  more: Record<string, Field> = {},
) => {
  const out: Record<string, Field> = { ...more };
  for (const name of textNames.split(" ")) out[name] = "text?";
  for (const name of numNames.split(" ")) out[name] = "num?";
  return out;
};

const PARSERS: Record<ScheduleList, (v: unknown) => Obj | null> = {
  availability: shape(
    spec(
      "accountId kind tz startsAt endsAt note privacy",
      "weekday startMinute endMinute revision",
    ),
  ),
  series: shape(
    spec(
      "name kind description tz freq startLocal untilLocal status",
      "interval durationMinutes count capacity minParticipants rsvpDeadlineMinutes horizonDays revision",
      { byWeekday: numbers, reminderMinutes: numbers },
    ),
  ),
  occurrences: shape(
    spec("seriesId operationId scheduledAt endsAt status", "revision"),
  ),
  blackouts: shape(spec("name startsAt endsAt reason", "revision")),
  waitlist: shape(spec("operationId accountId status", "position revision")),
  reminders: shape(spec("kind operationId accountId at title", "revision")),
};

/** One record of a schedule list, or null when it cannot be one. */
export const parseScheduleRecord = (list: ScheduleList, v: unknown) =>
  PARSERS[list](v);
