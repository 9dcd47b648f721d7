/**
 * The rules behind the board's mission controls and side-panel lists: the
 * phase and its advisories, countdown arithmetic, the supplementary timers,
 * the ready-check tally, objective grouping, route progress and the status
 * strip. Pure, so the screen only draws what these decide.
 */
import type {
  BoardCountdown,
  Phase,
  ReadyCheck,
  ReadyResponse,
  TacticalEntity,
  TacticalRoute,
  TacticalSnapshot,
  TacticalUnit,
  TacticalWing,
} from "../model";
import { PHASES } from "../model";

/** The catalogue lookup the texts here are made with. */
export type Translate = (
  key: string,
  values?: Record<string, unknown>,
) => string;

type Obj = Record<string, unknown>;
const str = (o: Obj, key: string) =>
  typeof o[key] === "string" ? (o[key] as string) : "";

// ---- phase -------------------------------------------------------------------

/** A phase's name; one the screen does not know reads as sent. */
export const phaseLabel = (t: Translate, phase: string) =>
  (PHASES as readonly string[]).includes(phase)
    ? t(`tac.phase.${phase}`)
    : phase;

/** The phase after this one; none after the last. */
export function nextPhase(phase: string): Phase | null {
  const i = PHASES.indexOf(phase as Phase);
  return i >= 0 && i + 1 < PHASES.length ? PHASES[i + 1] : null;
}

/** What may be worth a second look before advancing; never a block. */
export function advisories(s: TacticalSnapshot, t: Translate): string[] {
  const out: string[] = [];
  if (s.board.readyCheck.status === "running")
    out.push(t("tac.advisory.readyCheck"));
  if (s.board.countdown.status === "running")
    out.push(t("tac.advisory.countdown"));
  const open = s.objectives.filter(
    (o) => o.status !== "complete" && o.status !== "failed",
  ).length;
  if (open > 0) out.push(t("tac.advisory.objectives", { n: open }));
  return out;
}

export interface AdvanceButton {
  text: string;
  title: string;
  next: Phase | null;
}

export function advanceButton(
  phase: string,
  notes: readonly string[],
  t: Translate,
): AdvanceButton {
  const next = nextPhase(phase);
  if (!next)
    return {
      text: t("tac.advance.final"),
      title: t("tac.advance.final.title", {
        phase: phaseLabel(t, PHASES[PHASES.length - 1]),
      }),
      next: null,
    };
  const label = phaseLabel(t, next);
  return {
    text: t("tac.advance", { phase: label }),
    title:
      t("tac.advance.title", { phase: label }) +
      (notes.length > 0
        ? t("tac.advance.notes", { notes: notes.join("; ") })
        : ""),
    next,
  };
}

export const advisoryName = (notes: readonly string[], t: Translate) =>
  t("tac.advisories.name", { n: notes.length, notes: notes.join(", ") });

// ---- countdowns ---------------------------------------------------------------

/** Milliseconds left on a countdown at `now`. */
export function remainingMs(c: BoardCountdown, now: number): number {
  if (c.status === "running") {
    const ends = Date.parse(c.endsAt);
    return Number.isFinite(ends) ? Math.max(0, ends - now) : 0;
  }
  if (c.status === "paused") return Math.max(0, c.pausedRemainingMs);
  return 0;
}

/** H:MM:SS from an hour up, else M:SS; seconds rounded down. */
export function formatRemaining(ms: number): string {
  const total = Math.floor(Math.max(0, ms) / 1000);
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

/** A minutes field's duration: digits only, empty or zero meaning one minute. */
export function durationOf(minutes: string): number {
  const n = Number.parseInt(minutes.replace(/\D/g, ""), 10);
  return Math.max(1, Number.isFinite(n) ? n : 0) * 60000;
}

export const countdownPresent = (c: BoardCountdown) => c.status !== "none";

export const MAX_TIMERS = 5;
export const TIMERS_SHOWN = 3;

export type Timer = BoardCountdown & { id: string };

export const timersOf = (s: TacticalSnapshot): Timer[] =>
  s.countdowns as unknown as Timer[];

export function timerDisplay(t: BoardCountdown, now: number): string {
  if (t.status === "running") return formatRemaining(remainingMs(t, now));
  if (t.status === "paused") return "PAUSED";
  if (t.status === "completed") return "DONE";
  return "ENDED";
}

const byId = (a: { id: string }, b: { id: string }) =>
  a.id < b.id ? -1 : a.id > b.id ? 1 : 0;

/** Running first (soonest first), then paused, then the rest; ties by id. */
export function sortTimers(timers: readonly Timer[], now: number): Timer[] {
  const rank = (t: Timer) =>
    t.status === "running" ? 0 : t.status === "paused" ? 1 : 2;
  return [...timers].sort(
    (a, b) =>
      rank(a) - rank(b) ||
      (rank(a) === 0 ? remainingMs(a, now) - remainingMs(b, now) : 0) ||
      byId(a, b),
  );
}

export function soonestTimer(
  timers: readonly Timer[],
  now: number,
): Timer | null {
  const running = sortTimers(
    timers.filter((t) => t.status === "running"),
    now,
  );
  return running[0] ?? null;
}

export const canAddTimer = (timers: readonly Timer[]) =>
  timers.length < MAX_TIMERS;

/** Whether the screen's clock must tick: a countdown or a timer runs. */
export const ticking = (s: TacticalSnapshot) =>
  s.board.countdown.status === "running" ||
  timersOf(s).some((t) => t.status === "running");

// ---- ready check --------------------------------------------------------------

export const READY_RESPONSES = [
  "ready",
  "not_ready",
  "afk",
  "need_assignment",
  "technical_issue",
  "need_supplies",
] as const;

/** An answer's name; one the screen does not know reads as sent. */
export const responseLabel = (t: Translate, r: string) =>
  (READY_RESPONSES as readonly string[]).includes(r) ? t(`tac.ready.${r}`) : r;

export interface Tally {
  total: number;
  responded: number;
  pending: number;
  counts: Record<string, number>;
  fraction: number;
  /** Each roster member's first answer. */
  answers: Map<string, string>;
}

/** Only roster members count, each with the first answer they gave. */
export function tally(
  check: ReadyCheck,
  responses: readonly ReadyResponse[],
): Tally {
  const roster = new Set(check.roster.map((r) => r.userId));
  const answers = new Map<string, string>();
  for (const r of responses)
    if (roster.has(r.userId) && !answers.has(r.userId))
      answers.set(r.userId, r.response);
  const counts: Record<string, number> = {};
  for (const a of answers.values()) counts[a] = (counts[a] ?? 0) + 1;
  const total = roster.size;
  const responded = answers.size;
  return {
    total,
    responded,
    pending: total - responded,
    counts,
    fraction: total === 0 ? 0 : responded / total,
    answers,
  };
}

// ---- objectives ----------------------------------------------------------------

const byNumber = (o: Obj, key: string, fallback: number) =>
  typeof o[key] === "number" ? (o[key] as number) : fallback;

/** By priority, then creation, then id. */
export function sortObjectives<T extends TacticalEntity>(list: readonly T[]) {
  return [...list].sort(
    (a, b) =>
      byNumber(a, "priority", 3) - byNumber(b, "priority", 3) ||
      str(a, "createdAt").localeCompare(str(b, "createdAt")) ||
      byId(a, b),
  );
}

export const wingOfUnit = (wings: readonly TacticalWing[], unitId: string) =>
  wings.find((w) => w.memberIds.includes(unitId)) ?? null;

export interface Group<T> {
  key: string;
  name: string;
  items: T[];
}

/**
 * Objectives under the wing they belong to — directly or through their unit —
 * then "Standalone units", then "Unassigned". One group means no headings.
 */
export function groupObjectives<T extends TacticalEntity>(
  list: readonly T[],
  wings: readonly TacticalWing[],
  t: Translate,
): Group<T>[] {
  const groups = new Map<string, Group<T>>();
  const add = (key: string, name: string, item: T) => {
    const g = groups.get(key) ?? { key, name, items: [] };
    g.items.push(item);
    groups.set(key, g);
  };
  for (const o of sortObjectives(list)) {
    const wing =
      wings.find((w) => w.id === str(o, "assignedWingId")) ??
      (str(o, "assignedUnitId")
        ? wingOfUnit(wings, str(o, "assignedUnitId"))
        : null);
    if (wing) add(wing.id, wing.name, o);
    else if (str(o, "assignedUnitId"))
      add(":standalone", t("tac.group.standalone"), o);
    else add(":unassigned", t("tac.group.unassigned"), o);
  }
  const order = (g: Group<T>) =>
    g.key === ":standalone"
      ? wings.length
      : g.key === ":unassigned"
        ? wings.length + 1
        : wings.findIndex((w) => w.id === g.key);
  return [...groups.values()].sort((a, b) => order(a) - order(b));
}

export const groupingApplies = (
  wings: readonly TacticalWing[],
  groups: readonly Group<unknown>[],
) => wings.length > 1 && groups.length > 1;

/** Owner choices: units (disambiguated by id when callsigns repeat), then wings. */
export function ownerOptions(
  units: readonly TacticalUnit[],
  wings: readonly TacticalWing[],
  t: Translate,
): { value: string; label: string }[] {
  const tail = (id: string) => id.slice(-4);
  const repeated = <T>(list: readonly T[], key: (t: T) => string, t: T) =>
    list.filter((o) => key(o) === key(t)).length > 1;
  return [
    { value: "", label: t("tac.owner.none") },
    ...units.map((u) => ({
      value: `unit:${u.id}`,
      label: repeated(units, (x) => x.callsign, u)
        ? `${u.callsign} · ${tail(u.id)}`
        : u.callsign,
    })),
    ...wings.map((w) => ({
      value: `wing:${w.id}`,
      label: repeated(wings, (x) => x.name, w)
        ? t("tac.owner.wingTail", { name: w.name, tail: tail(w.id) })
        : t("tac.owner.wing", { name: w.name }),
    })),
  ];
}

export const ownerValue = (o: Obj) =>
  str(o, "assignedUnitId")
    ? `unit:${str(o, "assignedUnitId")}`
    : str(o, "assignedWingId")
      ? `wing:${str(o, "assignedWingId")}`
      : "";

export function ownerFields(value: string) {
  return {
    assignedUnitId: value.startsWith("unit:") ? value.slice(5) : "",
    assignedWingId: value.startsWith("wing:") ? value.slice(5) : "",
  };
}

/** "done 14:05", "failed …" or "started …": the first of those times that is set. */
export function objectiveTimeNote(
  o: Obj,
  hhmm: (iso: string) => string,
  t: Translate,
) {
  for (const [key, word] of [
    ["completedAt", "done"],
    ["failedAt", "failed"],
    ["startedAt", "started"],
  ] as const)
    if (str(o, key))
      return t(`tac.objective.${word}`, { time: hhmm(str(o, key)) });
  return "";
}

// ---- accountability -------------------------------------------------------------

export const SEVERITIES = {
  casualty: ["immediate", "urgent", "delayed", "minor", "deceased"],
  resource: ["critical", "needed", "staged"],
} as const;

export const SEVERITY_COLORS: Record<string, string> = {
  immediate: "var(--cv-danger)",
  critical: "var(--cv-danger)",
  urgent: "var(--cv-warning)",
  needed: "var(--cv-warning)",
  delayed: "var(--cv-cyan)",
  minor: "var(--cv-muted)",
  deceased: "var(--cv-muted-2)",
  staged: "var(--cv-success)",
};

export const INCIDENT_STATUSES = [
  "reported",
  "assigned",
  "in_progress",
  "resolved",
] as const;

const severityRank = (s: string) => {
  const all: readonly string[] = [
    ...SEVERITIES.casualty,
    ...SEVERITIES.resource,
  ];
  const i = all.indexOf(s);
  return i < 0 ? all.length : i;
};

export function sortIncidents<T extends TacticalEntity>(list: readonly T[]) {
  return [...list].sort(
    (a, b) =>
      severityRank(str(a, "severity")) - severityRank(str(b, "severity")) ||
      str(a, "reportedAt").localeCompare(str(b, "reportedAt")) ||
      byId(a, b),
  );
}

// ---- routes -------------------------------------------------------------------

export const ROUTE_SPEED = 40;

type Pt = { x: number; y: number; status: string; label: string };

const isDone = (w: { status: string }) =>
  w.status === "complete" || w.status === "skipped";

/** The current waypoint's index, or -1. */
export const currentIndex = (wps: readonly { status: string }[]) =>
  wps.findIndex((w) => w.status === "current");

/** Seconds to cover the rest of the route from its current (or first) waypoint at 40 u/s. */
export function routeEtaSeconds(wps: readonly Pt[]): number {
  const from = Math.max(0, currentIndex(wps));
  let length = 0;
  for (let i = from; i + 1 < wps.length; i++)
    length += Math.hypot(wps[i + 1].x - wps[i].x, wps[i + 1].y - wps[i].y);
  return Math.round(length / ROUTE_SPEED);
}

export const completedWaypoints = (wps: readonly { status: string }[]) =>
  wps.filter(isDone).length;

/** "—" when finished, "not started" when none is current, else its label or "WP n". */
export function currentWaypointText(
  wps: readonly Pt[],
  finished: boolean,
  t: Translate,
) {
  if (finished) return "—";
  const i = currentIndex(wps);
  if (i < 0) return t("tac.route.notStarted");
  return wps[i].label || t("tac.route.wp", { n: i + 1 });
}

export const ROUTE_STATUS_COLORS: Record<string, string> = {
  moving: "var(--cv-success)",
  engaged: "var(--cv-success)",
  holding: "var(--cv-warning)",
  planning: "var(--cv-warning)",
  ready: "var(--cv-warning)",
  complete: "var(--cv-muted)",
  aborted: "var(--cv-danger)",
};

/** Route owner's name: its unit's callsign, its wing's name, or "Mission". */
export function routeOwner(
  s: TacticalSnapshot,
  r: TacticalRoute,
  t: Translate,
): string {
  const owner = r.unitId
    ? s.units.find((u) => u.id === r.unitId)?.callsign
    : r.wingId
      ? s.wings.find((w) => w.id === r.wingId)?.name
      : undefined;
  return owner ?? t("tac.group.mission");
}

/** Routes under their wing: mission routes first, unit routes under their unit's wing or "Unassigned". */
export function groupRoutes(
  s: TacticalSnapshot,
  t: Translate,
): Group<TacticalRoute>[] {
  const groups = new Map<string, Group<TacticalRoute>>();
  for (const r of s.routes) {
    let key = ":mission";
    let name = t("tac.group.mission");
    const wing = r.wingId
      ? s.wings.find((w) => w.id === r.wingId)
      : r.unitId
        ? wingOfUnit(s.wings, r.unitId)
        : null;
    if (wing) [key, name] = [wing.id, wing.name];
    else if (r.unitId) [key, name] = [":unassigned", t("tac.group.unassigned")];
    const g = groups.get(key) ?? { key, name, items: [] };
    g.items.push(r);
    groups.set(key, g);
  }
  const rank = (g: Group<TacticalRoute>) =>
    g.key === ":mission" ? -1 : g.key === ":unassigned" ? 1e6 : 0;
  return [...groups.values()].sort((a, b) => rank(a) - rank(b));
}

/** The route the execution card is about. */
export function cardRoute(
  s: TacticalSnapshot,
  selectedRouteId: string | null,
  selectedUnitIds: readonly string[],
): TacticalRoute | null {
  const selected = s.routes.find((r) => r.id === selectedRouteId);
  if (selected) return selected;
  const unitId = selectedUnitIds[0];
  if (!unitId) return null;
  const own = s.routes.find((r) => r.unitId === unitId);
  if (own) return own;
  const wing = wingOfUnit(s.wings, unitId);
  return wing ? (s.routes.find((r) => r.wingId === wing.id) ?? null) : null;
}

// ---- roster freshness -------------------------------------------------------------

export type Freshness = "live" | "delayed" | "stale" | "offline";

/** Live up to 15 minutes, delayed up to 45, stale up to 150, else offline. */
export function freshness(ageMs: number | null): Freshness {
  if (ageMs === null || !Number.isFinite(ageMs)) return "offline";
  const minutes = ageMs / 60000;
  if (minutes <= 15) return "live";
  if (minutes <= 45) return "delayed";
  if (minutes <= 150) return "stale";
  return "offline";
}

// ---- the status strip ---------------------------------------------------------------

export interface StripRow {
  label: string;
  value: string;
  tone?: "danger" | "success" | "warning";
}

export function statusStrip(
  s: TacticalSnapshot,
  now: number,
  t: Translate,
): StripRow[] {
  const rows: StripRow[] = [];
  const cd = s.board.countdown;
  const timers = timersOf(s);
  const check = s.board.readyCheck;
  if (
    s.units.length === 0 &&
    s.objectives.length === 0 &&
    s.orders.length === 0 &&
    !countdownPresent(cd) &&
    check.status === "none" &&
    timers.length === 0
  )
    return rows;
  if (countdownPresent(cd))
    rows.push({
      label: t("tac.strip.countdown"),
      value:
        cd.status === "running"
          ? `T-${formatRemaining(remainingMs(cd, now))}`
          : cd.status === "paused"
            ? t("tac.strip.paused", {
                left: formatRemaining(remainingMs(cd, now)),
              })
            : t(`tac.countdown.${cd.status}`),
    });
  if (timers.length > 0) {
    const soonest = soonestTimer(timers, now);
    const others = timers.filter((x) => x.status === "running").length - 1;
    rows.push({
      label: t("tac.strip.timers"),
      value: soonest
        ? `${soonest.label || t("tac.timer")} T-${formatRemaining(remainingMs(soonest, now))}` +
          (others > 0 ? ` (+${others})` : "")
        : t("tac.strip.idle", { n: timers.length }),
    });
  }
  if (check.status !== "none") {
    const n = tally(check, s.readyResponses);
    rows.push({
      label: t("tac.strip.readyCheck"),
      value:
        `${n.responded}/${n.total}` +
        (check.status === "running"
          ? ""
          : ` · ${t(`tac.readyCheck.${check.status}`)}`),
    });
  }
  if (s.units.length > 0) {
    const ready = s.units.filter((u) => u.status === "ready").length;
    const down = s.units.filter((u) => u.status === "down").length;
    rows.push({
      label: t("tac.strip.units"),
      value:
        t("tac.strip.ready", { ready, n: s.units.length }) +
        (down > 0 ? t("tac.strip.down", { n: down }) : ""),
      tone:
        down > 0 ? "danger" : ready === s.units.length ? "success" : "warning",
    });
  }
  if (s.objectives.length > 0)
    rows.push({
      label: t("tac.strip.objectives"),
      value: t("tac.strip.complete", {
        done: s.objectives.filter((o) => o.status === "complete").length,
        n: s.objectives.length,
      }),
    });
  if (s.orders.length > 0) {
    const open = s.orders.filter((o) => o.status !== "done").length;
    rows.push({
      label: t("tac.strip.orders"),
      value:
        open === 0 ? t("tac.strip.allDone") : t("tac.strip.open", { n: open }),
    });
  }
  const open = s.incidents.filter((i) => i.status !== "resolved");
  if (open.length > 0) {
    const parts: string[] = [];
    const casualties = open.filter((i) => i.kind === "casualty").length;
    if (casualties > 0)
      parts.push(t("tac.strip.casualties", { n: casualties }));
    const resources = open.filter((i) => i.kind === "resource");
    const critical = resources.filter((i) => i.severity === "critical").length;
    if (critical > 0)
      parts.push(t("tac.strip.resourcesCritical", { n: critical }));
    else if (resources.length > 0)
      parts.push(t("tac.strip.resources", { n: resources.length }));
    rows.push({
      label: t("tac.strip.accountability"),
      value: parts.join(" · "),
    });
  }
  const alerts = activeAlerts(s);
  if (alerts.length > 0)
    rows.push({
      label: t("tac.strip.alerts"),
      value: t("tac.strip.active", { n: alerts.length }),
      tone: alerts.some((a) => a.category === "critical")
        ? "danger"
        : undefined,
    });
  if (s.wings.length > 0)
    rows.push({ label: t("tac.strip.wings"), value: `${s.wings.length}` });
  return rows;
}

export const activeAlerts = (s: TacticalSnapshot) =>
  s.alerts.filter((a) => a.status === "active");

export function alertLook(category: string): { icon: string; color: string } {
  if (category === "critical") return { icon: "⛔", color: "var(--cv-danger)" };
  if (category === "warning") return { icon: "⚠", color: "var(--cv-warning)" };
  return { icon: "ℹ", color: "var(--cv-cyan)" };
}

/** Units without a status count as ready. */
export function wingReadiness(s: TacticalSnapshot, w: TacticalWing) {
  const members = s.units.filter((u) => w.memberIds.includes(u.id));
  const ready = members.filter((u) => !u.status || u.status === "ready").length;
  return { ready, members: members.length };
}

export const WING_COLORS = [
  "#f87171",
  "#fb923c",
  "#facc15",
  "#4ade80",
  "#22d3ee",
  "#818cf8",
  "#e879f9",
] as const;
