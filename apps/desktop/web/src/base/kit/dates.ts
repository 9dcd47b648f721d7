// Dates and times as the forms hold them: "yyyy-mm-dd", "HH:MM" and
// "yyyy-mm-ddTHH:MM", the strings a native date, time or datetime-local field
// gives. A date compares with another as text.

/** The Date at midnight UTC of a calendar day (years below 100 included). */
function utc(y: number, m: number, d: number): Date {
  const at = new Date(0);
  at.setUTCFullYear(y, m - 1, d);
  return at;
}

function iso(at: Date): string {
  const y = at.getUTCFullYear();
  const m = at.getUTCMonth() + 1;
  const d = at.getUTCDate();
  return `${String(y).padStart(4, "0")}-${String(m).padStart(2, "0")}-${String(d).padStart(2, "0")}`;
}

function partsOf(date: string): [number, number, number] {
  const [y, m, d] = date.split("-").map(Number) as [number, number, number];
  return [y, m, d];
}

export function daysInMonth(y: number, m: number): number {
  return utc(y, m + 1, 0).getUTCDate();
}

function fromParts(y: number, m: number, d: number): string | null {
  if (!(y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1)) return null;
  if (d > daysInMonth(y, m)) return null;
  return iso(utc(y, m, d));
}

/**
 * A typed date as "yyyy-mm-dd", or null when it names no day. Takes the
 * form's own "yyyy-m-d" and the dotted "d.m.yyyy" people type in Germany.
 */
export function parseDate(text: string): string | null {
  const t = text.trim();
  let m = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(t);
  if (m) return fromParts(Number(m[1]), Number(m[2]), Number(m[3]));
  m = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(t);
  if (m) return fromParts(Number(m[3]), Number(m[2]), Number(m[1]));
  return null;
}

/** A typed time as "HH:MM" ("9:5" is not one; "930", "9:30" and "09.30" are). */
export function parseTime(text: string): string | null {
  const m = /^(\d{1,2})[:.]?(\d{2})$/.exec(text.trim());
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  if (h > 23 || min > 59) return null;
  return `${String(h).padStart(2, "0")}:${String(min).padStart(2, "0")}`;
}

/** A "yyyy-mm-ddTHH:MM" value's two halves; empty halves when it is not one. */
export function splitDateTime(value: string): { date: string; time: string } {
  const m = /^(\d{4}-\d{2}-\d{2})T(\d{2}:\d{2})/.exec(value);
  return m ? { date: m[1]!, time: m[2]! } : { date: "", time: "" };
}

/** Whether the day lies within the bounds (either may be empty). */
export function inBounds(date: string, min?: string, max?: string): boolean {
  return !(min && date < min) && !(max && date > max);
}

export function addDays(date: string, n: number): string {
  const [y, m, d] = partsOf(date);
  return iso(utc(y, m, d + n));
}

/** The same day n months on, or the month's last day when it has fewer. */
export function addMonths(date: string, n: number): string {
  const [y, m, d] = partsOf(date);
  const first = utc(y, m + n, 1);
  const ny = first.getUTCFullYear();
  const nm = first.getUTCMonth() + 1;
  return iso(utc(ny, nm, Math.min(d, daysInMonth(ny, nm))));
}

/** The weekday, 0 for Sunday to 6 for Saturday. */
export function weekdayOf(date: string): number {
  const [y, m, d] = partsOf(date);
  return utc(y, m, d).getUTCDay();
}

/** The first day of the week the day is in, weeks starting on `weekStart` (0 = Sunday). */
export function startOfWeek(date: string, weekStart: number): string {
  return addDays(date, -((weekdayOf(date) - weekStart + 7) % 7));
}

export function endOfWeek(date: string, weekStart: number): string {
  return addDays(startOfWeek(date, weekStart), 6);
}

/** The six weeks a month page shows, each seven "yyyy-mm-dd" days. */
export function monthGrid(date: string, weekStart: number): string[][] {
  const [y, m] = partsOf(date);
  let day = startOfWeek(iso(utc(y, m, 1)), weekStart);
  const weeks: string[][] = [];
  for (let w = 0; w < 6; w++) {
    const week: string[] = [];
    for (let k = 0; k < 7; k++) {
      week.push(day);
      day = addDays(day, 1);
    }
    weeks.push(week);
  }
  return weeks;
}

/** Regions whose weeks start on Sunday, for engines that cannot tell. */
const SUNDAY_REGIONS = new Set(
  "US CA MX BR JP KR TW HK IL PH ZA AU IN SA PE CO VE GT HN NI PA PR DO".split(
    " ",
  ),
);

/** The day weeks start on in the locale, 0 for Sunday to 6 for Saturday. */
export function weekStartOf(locale: string): number {
  try {
    const loc = new Intl.Locale(locale) as Intl.Locale & {
      getWeekInfo?: () => { firstDay: number };
      weekInfo?: { firstDay: number };
    };
    const info = loc.getWeekInfo?.() ?? loc.weekInfo;
    if (info && info.firstDay >= 1 && info.firstDay <= 7)
      return info.firstDay % 7;
    const region = loc.maximize().region;
    return region && SUNDAY_REGIONS.has(region) ? 0 : 1;
  } catch {
    return 1;
  }
}

/** "March 2026" in the locale. */
export function monthTitle(date: string, locale: string): string {
  const [y, m] = partsOf(date);
  return new Intl.DateTimeFormat(locale, {
    month: "long",
    year: "numeric",
    timeZone: "UTC",
  }).format(utc(y, m, 1));
}

/** The weekday's name in the locale ("short" gives "Mo", "Mon" …). */
export function weekdayName(
  weekday: number,
  locale: string,
  width: "short" | "long" | "narrow",
): string {
  // 2023-01-01 was a Sunday.
  return new Intl.DateTimeFormat(locale, {
    weekday: width,
    timeZone: "UTC",
  }).format(utc(2023, 1, 1 + weekday));
}

/** The day written out in the locale, as a day button's name. */
export function longDate(date: string, locale: string): string {
  const [y, m, d] = partsOf(date);
  return new Intl.DateTimeFormat(locale, {
    weekday: "long",
    day: "numeric",
    month: "long",
    year: "numeric",
    timeZone: "UTC",
  }).format(utc(y, m, d));
}

/** Today in the page's own zone, as "yyyy-mm-dd". */
export function today(now = new Date()): string {
  return iso(utc(now.getFullYear(), now.getMonth() + 1, now.getDate()));
}
