/** How the chat reads and shows message times. */

/**
 * A message time as milliseconds: digits exactly as a number prints them are
 * milliseconds, anything else is read as a date; unreadable gives 0.
 */
export function messageMillis(text: string | null | undefined): number {
  if (!text) return 0;
  if (/^\d+$/.test(text)) {
    const n = Number(text);
    return String(n) === text ? n : 0;
  }
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? 0 : ms;
}

export type TimestampStyle = "time" | "dateTime" | "relative" | string;

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const DATE: Intl.DateTimeFormatOptions = {
  year: "numeric",
  month: "short",
  day: "numeric",
};
const TIME: Intl.DateTimeFormatOptions = { hour: "numeric", minute: "2-digit" };
const DATE_TIME: Intl.DateTimeFormatOptions = { ...DATE, ...TIME };
const DAY_NAME: Intl.DateTimeFormatOptions = {
  weekday: "long",
  year: "numeric",
  month: "long",
  day: "numeric",
};

// Making a formatter costs far more than formatting with one, and every
// message row drawn formats its time: one formatter per style and locale.
const formatters = new Map<
  Intl.DateTimeFormatOptions,
  Map<string, Intl.DateTimeFormat>
>();

function formatterFor(
  locale: string,
  options: Intl.DateTimeFormatOptions,
): Intl.DateTimeFormat {
  let byLocale = formatters.get(options);
  if (!byLocale) formatters.set(options, (byLocale = new Map()));
  let formatter = byLocale.get(locale);
  if (!formatter) {
    try {
      formatter = new Intl.DateTimeFormat(locale, options);
    } catch {
      formatter = new Intl.DateTimeFormat("en", options);
    }
    byLocale.set(locale, formatter);
  }
  return formatter;
}

function format(
  locale: string,
  ms: number,
  options: Intl.DateTimeFormatOptions,
): string {
  return formatterFor(locale, options).format(ms);
}

export const localDate = (ms: number, locale: string): string =>
  format(locale, ms, DATE);

/** A message's time in the chosen style; nothing for an unreadable time. */
export function timeText(
  ms: number,
  style: TimestampStyle,
  now: number,
  locale: string,
): string {
  if (ms === 0) return "";
  if (style === "time") return format(locale, ms, TIME);
  if (style === "dateTime") return format(locale, ms, DATE_TIME);
  const age = now - ms;
  if (age < 45_000) return "just now";
  if (age < HOUR) return `${Math.max(1, Math.floor(age / MINUTE))}m`;
  if (age < DAY) return `${Math.floor(age / HOUR)}h`;
  if (age < 7 * DAY) return `${Math.floor(age / DAY)}d`;
  return localDate(ms, locale);
}

/** The local calendar day of a time, as a key that compares equal within one day. */
export function dayKey(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
}

/** "Today", "Yesterday", or the local date. */
export function dayLabel(ms: number, now: number, locale: string): string {
  if (dayKey(ms) === dayKey(now)) return "Today";
  const yesterday = new Date(now);
  yesterday.setDate(yesterday.getDate() - 1);
  if (dayKey(ms) === dayKey(yesterday.getTime())) return "Yesterday";
  return format(locale, ms, DAY_NAME);
}
