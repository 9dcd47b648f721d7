import { parseTimestamp } from "../../base/time";
import {
  clockTime,
  dayKey,
  noonOf,
  zoneLabel,
} from "../../base/schedule/zones";

/** Date, time and zone label of an instant in a zone ("2026-03-04 20:00 CET"). */
export function stamp(text: string, tz: string, locale: string): string {
  const ms = parseTimestamp(text);
  if (ms === null) return text;
  return `${dayKey(ms, tz)} ${clockTime(ms, tz)} ${zoneLabel(ms, tz, locale)}`;
}

export function timeIn(text: string, tz: string): string {
  const ms = parseTimestamp(text);
  return ms === null ? "—" : clockTime(ms, tz);
}

/** A day's name in the page's locale, from its key. */
export function dayName(
  key: string,
  locale: string,
  options: Intl.DateTimeFormatOptions,
): string {
  try {
    return new Intl.DateTimeFormat(locale, {
      ...options,
      timeZone: "UTC",
    }).format(new Date(noonOf(key)));
  } catch {
    return key;
  }
}
