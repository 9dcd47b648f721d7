/**
 * Instants read in an IANA zone: the day key, the clock time, the zone's
 * short name, and a wall time in a zone turned back into an instant. A zone
 * the engine does not know falls back to UTC.
 */

const formatters = new Map<string, Intl.DateTimeFormat>();

function partsFormatter(tz: string): Intl.DateTimeFormat {
  let f = formatters.get(tz);
  if (!f) {
    try {
      f = new Intl.DateTimeFormat("en-US", {
        timeZone: tz,
        year: "numeric",
        month: "2-digit",
        day: "2-digit",
        hour: "2-digit",
        minute: "2-digit",
        second: "2-digit",
        hourCycle: "h23",
      });
    } catch {
      f = partsFormatter("UTC");
    }
    formatters.set(tz, f);
  }
  return f;
}

interface Wall {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
}

function wallOf(ms: number, tz: string): Wall {
  const parts: Record<string, number> = {};
  for (const p of partsFormatter(tz).formatToParts(new Date(ms)))
    if (p.type !== "literal") parts[p.type] = Number(p.value);
  return {
    year: parts.year!,
    month: parts.month!,
    day: parts.day!,
    hour: parts.hour! % 24,
    minute: parts.minute!,
    second: parts.second!,
  };
}

const two = (n: number) => String(n).padStart(2, "0");

export const keyOf = (year: number, month: number, day: number) =>
  `${String(year).padStart(4, "0")}-${two(month)}-${two(day)}`;

/** The year-month-day of an instant in a zone. */
export function dayKey(ms: number, tz: string): string {
  const w = wallOf(ms, tz);
  return keyOf(w.year, w.month, w.day);
}

/** The 24-hour "HH:MM" of an instant in a zone. */
export function clockTime(ms: number, tz: string): string {
  const w = wallOf(ms, tz);
  return `${two(w.hour)}:${two(w.minute)}`;
}

/** The "YYYY-MM-DDTHH:MM" a date-and-time field shows for an instant in a zone. */
export const localInput = (ms: number, tz: string) =>
  `${dayKey(ms, tz)}T${clockTime(ms, tz)}`;

/** The zone's short name at that instant, else the zone id. */
export function zoneLabel(ms: number, tz: string, locale = "en"): string {
  try {
    const name = new Intl.DateTimeFormat(locale, {
      timeZone: tz,
      timeZoneName: "short",
    })
      .formatToParts(new Date(ms))
      .find((p) => p.type === "timeZoneName")?.value;
    return name || tz;
  } catch {
    return tz;
  }
}

/** The system's resolved zone, else "UTC". */
export function systemZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
}

export function isZone(tz: string): boolean {
  try {
    new Intl.DateTimeFormat("en-US", { timeZone: tz });
    return tz.trim() !== "";
  } catch {
    return false;
  }
}

/**
 * The instant a wall time ("YYYY-MM-DDTHH:MM") names in a zone; null when
 * unreadable. In a gap or overlap of daylight saving the earlier reading wins.
 */
export function wallToUtc(local: string, tz: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}))?$/.exec(local.trim());
  if (!m) return null;
  const asUtc = Date.UTC(
    +m[1]!,
    +m[2]! - 1,
    +m[3]!,
    +(m[4] ?? 0),
    +(m[5] ?? 0),
  );
  if (Number.isNaN(asUtc)) return null;
  const offsetAt = (ms: number) => {
    const w = wallOf(ms, tz);
    return (
      Date.UTC(w.year, w.month - 1, w.day, w.hour, w.minute, w.second) - ms
    );
  };
  let guess = asUtc - offsetAt(asUtc);
  guess = asUtc - offsetAt(guess);
  return guess;
}

/** A wall time in a zone as RFC 3339 UTC; empty when unreadable. */
export function wallToIso(local: string, tz: string): string {
  const ms = wallToUtc(local, tz);
  return ms === null ? "" : new Date(ms).toISOString();
}

// ---- calendar days (no zone: plain date arithmetic) -----------------------

const parseKey = (key: string) => {
  const [y, m, d] = key.split("-").map(Number);
  return Date.UTC(y!, m! - 1, d!);
};
const fromUtc = (ms: number) => {
  const d = new Date(ms);
  return keyOf(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate());
};

export const addDays = (key: string, days: number) =>
  fromUtc(parseKey(key) + days * 86_400_000);

/** 1 = Monday … 7 = Sunday. */
export const weekdayOf = (key: string) =>
  ((new Date(parseKey(key)).getUTCDay() + 6) % 7) + 1;

export const monthOf = (key: string) => key.slice(0, 7);

export const firstOfMonth = (key: string) => `${monthOf(key)}-01`;

export function addMonths(key: string, months: number): string {
  const [y, m] = key.split("-").map(Number);
  const d = new Date(Date.UTC(y!, m! - 1 + months, 1));
  return keyOf(d.getUTCFullYear(), d.getUTCMonth() + 1, 1);
}

/** Noon UTC of a day: an instant safe to format the day's names with. */
export const noonOf = (key: string) => parseKey(key) + 12 * 3_600_000;
