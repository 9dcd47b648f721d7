// The schedule the server keeps: availability rules, recurring series and
// their occurrences, blackouts, waitlists and reminders, numbered by its own
// seq. It starts from the seeded "schedule.snapshot" answer.

export function scheduleOf(store) {
  if (!store.schedule) {
    const seeded = structuredClone(store.loads?.["schedule.snapshot"] ?? {});
    store.schedule = {
      seq: typeof seeded.seq === "number" ? seeded.seq : 0,
      availability: seeded.availability ?? [],
      series: seeded.series ?? [],
      occurrences: seeded.occurrences ?? [],
      blackouts: seeded.blackouts ?? [],
      waitlist: seeded.waitlist ?? [],
      reminders: seeded.reminders ?? [],
    };
  }
  return store.schedule;
}

const LIST_OF = {
  Availability: ["availability", "rule"],
  Series: ["series", "series"],
  Occurrence: ["occurrences", "occurrence"],
  Blackout: ["blackouts", "blackout"],
  Waitlist: ["waitlist", "entry"],
};

// Applies one change to the server's copy and answers the event the pages get.
export function applySchedule(store, op) {
  const s = scheduleOf(store);
  s.seq += 1;
  const kind = op.type.replace(/^(upsert|remove)/, "");
  const [list, key] = LIST_OF[kind] ?? [];
  if (list && op.type.startsWith("upsert")) {
    const at = s[list].findIndex((r) => r.id === op[key].id);
    if (at < 0) s[list].push(op[key]);
    else s[list][at] = op[key];
  } else if (list) {
    s[list] = s[list].filter((r) => r.id !== op.id);
    if (list === "series")
      s.occurrences = s.occurrences.filter((o) => o.seriesId !== op.id);
  }
  return { seq: s.seq, op };
}

// ---- wall time in a zone ----------------------------------------------------

function wallOf(ms, tz) {
  const parts = {};
  for (const p of new Intl.DateTimeFormat("en-US", {
    timeZone: tz,
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
    hourCycle: "h23",
  }).formatToParts(new Date(ms)))
    if (p.type !== "literal") parts[p.type] = Number(p.value);
  return Date.UTC(
    parts.year,
    parts.month - 1,
    parts.day,
    parts.hour % 24,
    parts.minute,
    parts.second,
  );
}

// The instant a wall time ("YYYY-MM-DDTHH:MM") names in a zone.
export function wallToUtc(local, tz) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(local);
  if (!m) return null;
  const asUtc = Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5]);
  let guess = asUtc - (wallOf(asUtc, tz) - asUtc);
  guess = asUtc - (wallOf(guess, tz) - guess);
  return guess;
}

const DAY = 86_400_000;

// The wall-time starts of a series, as local texts, at most `limit`.
export function expand(series, limit = 12) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}:\d{2})$/.exec(series.startLocal);
  if (!m) return [];
  const first = Date.UTC(+m[1], +m[2] - 1, +m[3]);
  const until = series.untilLocal
    ? Date.parse(`${series.untilLocal}T00:00:00Z`)
    : Infinity;
  const max = Math.min(limit, series.count > 0 ? series.count : limit);
  const interval = Math.max(1, series.interval || 1);
  const out = [];
  const push = (day) => {
    if (day > until || out.length >= max) return false;
    out.push(`${new Date(day).toISOString().slice(0, 10)}T${m[4]}`);
    return true;
  };
  if (series.freq === "once") push(first);
  else if (series.freq === "daily")
    for (let d = first; push(d); d += interval * DAY);
  else if (series.freq === "monthly") {
    for (let i = 0; ; i += interval) {
      const d = new Date(first);
      d.setUTCMonth(d.getUTCMonth() + i);
      if (!push(d.getTime())) break;
    }
  } else {
    const days = series.byWeekday?.length
      ? series.byWeekday
      : [((new Date(first).getUTCDay() + 6) % 7) + 1];
    const monday = first - ((new Date(first).getUTCDay() + 6) % 7) * DAY;
    for (let week = 0; out.length < max && week < 520; week += interval) {
      let more = true;
      for (const wd of [...days].sort((a, b) => a - b)) {
        const d = monday + week * 7 * DAY + (wd - 1) * DAY;
        if (d < first) continue;
        if (!push(d)) {
          more = false;
          break;
        }
      }
      if (!more) break;
    }
  }
  return out;
}
