/**
 * The board screen's rules that need no drawing: which board opens, where a
 * new unit lands, how routes and waypoints look, what a measurement reads,
 * when a held right button becomes the radial menu, and the order in which
 * Escape closes things. Kept apart from the canvas so each rule is checked
 * on its own.
 */
import type { Timers } from "../server/envelope";
import type { TacticalSnapshot } from "./model";

type Obj = Record<string, unknown>;

export const LAST_BOARD_KEY = "corvalen:tactical:lastBoard";
export const LOAD_TIMEOUT_MS = 10000;
export const VIEWPORT_DEBOUNCE_MS = 400;
export const REFIT_DELAY_MS = 350;
export const LONG_PRESS_MS = 400;
export const LONG_PRESS_SLOP_PX = 8;
export const GRID = 16;

/** The catalogue keys of the two ways a board fails to open. */
export const LOAD_TIMEOUT_TEXT = "tac.load.timeout";
export const LOAD_FAILED_TEXT = "tac.load.failed";

// ---- which board opens -------------------------------------------------------

/** The current board while listed, else the stored last one while listed, else the first. */
export function pickBoard(
  listed: readonly string[],
  selected: string | null,
  stored: string | null,
): string | null {
  if (selected && listed.includes(selected)) return selected;
  if (stored && listed.includes(stored)) return stored;
  return listed[0] ?? null;
}

/** Boards sharing a name carry the end of their id, so the picker tells them apart. */
export function boardLabels(
  boards: readonly { id: string; name: string }[],
): Map<string, string> {
  const counts = new Map<string, number>();
  for (const b of boards) counts.set(b.name, (counts.get(b.name) ?? 0) + 1);
  return new Map(
    boards.map((b) => [
      b.id,
      (counts.get(b.name) ?? 0) > 1 ? `${b.name} · ${b.id.slice(-6)}` : b.name,
    ]),
  );
}

export type LoadOutcome =
  | { kind: "loaded"; snapshot: TacticalSnapshot; viewport: Viewport | null }
  /** `text` is a catalogue key. */
  | { kind: "error"; text: string };

export interface Viewport {
  x: number;
  y: number;
  zoom: number;
}

export function readViewport(v: unknown): Viewport | null {
  const o = (v && typeof v === "object" ? v : {}) as Obj;
  const inner = (
    o.viewport && typeof o.viewport === "object" ? o.viewport : o
  ) as Obj;
  const { x, y, zoom } = inner;
  return typeof x === "number" &&
    typeof y === "number" &&
    typeof zoom === "number" &&
    zoom > 0
    ? { x, y, zoom }
    : null;
}

/**
 * Opens one board at a time: each selection races the load against the
 * timeout, then fetches the stored viewport; an answer for a board that is
 * no longer the selected one is dropped.
 */
export class BoardOpener {
  private ticket = 0;

  constructor(
    private readonly deps: {
      load(boardId: string): Promise<TacticalSnapshot | null>;
      viewport(boardId: string): Promise<unknown>;
      timers: Timers;
      done(boardId: string, outcome: LoadOutcome): void;
    },
  ) {}

  async open(boardId: string): Promise<void> {
    const ticket = ++this.ticket;
    const current = () => ticket === this.ticket;
    let timer: ReturnType<Timers["setTimeout"]> | null = null;
    const timeout = new Promise<"timeout">((resolve) => {
      timer = this.deps.timers.setTimeout(
        () => resolve("timeout"),
        LOAD_TIMEOUT_MS,
      );
    });
    // The stored view is asked for beside the board, not after it: opening
    // a board then waits for one round trip instead of two.
    const stored = this.deps.viewport(boardId).then(readViewport, () => null);
    let answer: TacticalSnapshot | null | "timeout";
    try {
      answer = await Promise.race([this.deps.load(boardId), timeout]);
    } catch {
      answer = null;
    }
    if (timer !== null) this.deps.timers.clearTimeout(timer);
    if (!current()) return;
    if (answer === "timeout" || answer === null) {
      this.deps.done(boardId, {
        kind: "error",
        text: answer === null ? LOAD_FAILED_TEXT : LOAD_TIMEOUT_TEXT,
      });
      return;
    }
    // No stored view: the canvas fits the board instead.
    const viewport = await stored;
    if (current())
      this.deps.done(boardId, { kind: "loaded", snapshot: answer, viewport });
  }

  /** Forgets any load in flight (the screen is going away or no board is selected). */
  cancel(): void {
    this.ticket++;
  }
}

// ---- units -------------------------------------------------------------------

const SLOT_START = 80;
const SLOT_COLUMNS = 5;
const SLOT_DX = 190;
const SLOT_DY = 100;
const SLOT_COUNT = 60;

/** Where "+ Add unit" puts the next unit: the first free slot, else beside the last unit. */
export function placementFor(units: readonly { x: number; y: number }[]): {
  x: number;
  y: number;
} {
  for (let i = 0; i < SLOT_COUNT; i++) {
    const x = SLOT_START + (i % SLOT_COLUMNS) * SLOT_DX;
    const y = SLOT_START + Math.floor(i / SLOT_COLUMNS) * SLOT_DY;
    const taken = units.some(
      (u) => Math.abs(u.x - x) < 160 && Math.abs(u.y - y) < 80,
    );
    if (!taken) return { x, y };
  }
  const last = units[units.length - 1];
  return last
    ? { x: last.x + 30, y: last.y + 30 }
    : { x: SLOT_START, y: SLOT_START };
}

const UNIT_COLORS = [
  "#e0567b",
  "#e08a35",
  "#d6b400",
  "#4caf50",
  "#35c9e0",
  "#3b82f6",
  "#8b5cf6",
  "#c74ede",
];

/** A stable colour per unit id, for units outside any wing. */
export function unitColor(id: string): string {
  let h = 0;
  for (let i = 0; i < id.length; i++) h = (h * 31 + id.charCodeAt(i)) >>> 0;
  return UNIT_COLORS[h % UNIT_COLORS.length];
}

export const nextStatus = (status: string) =>
  status === "ready" ? "standby" : status === "standby" ? "down" : "ready";

export const nextRole = (role: string) =>
  role === "wing_leader"
    ? "commander"
    : role === "commander"
      ? "member"
      : "wing_leader";

export const roleGlyph = (role: string) =>
  role === "commander" ? "★" : role === "wing_leader" ? "▸" : "○";

// ---- routes ------------------------------------------------------------------

export interface RouteStyle {
  kind: string;
  label: string;
  color: string;
  width: number;
  dash: string | null;
  arrow: boolean;
  double: boolean;
}

const style = (
  kind: string,
  label: string,
  color: string,
  width: number,
  dash: string | null,
  arrow = false,
  double = false,
): RouteStyle => ({ kind, label, color, width, dash, arrow, double });

/** Every route kind in picker order, with its line. */
export const ROUTE_STYLES: readonly RouteStyle[] = [
  style("movement", "Movement", "var(--cv-cyan)", 2.5, null, true),
  style("assault", "Assault", "var(--cv-danger)", 3.5, null, true),
  style("recon", "Recon", "#a78bfa", 2.5, "2 6"),
  style("escort", "Escort", "var(--cv-success)", 2.5, null, true, true),
  style("extraction", "Extraction", "var(--cv-cyan)", 2.5, "10 4", true),
  style("fallback", "Fallback", "var(--cv-warning)", 2.5, "6 3", true),
  style("patrol", "Patrol", "var(--cv-warning)", 2.5, "8 6"),
  style("search", "Search", "#a78bfa", 2.5, "1 5"),
  style("supply", "Supply", "var(--cv-success)", 2.5, "12 4", false, true),
  style("medical", "Medical", "#f9fafb", 2.5, "4 4"),
  style("air", "Air", "#38bdf8", 2.5, "12 6 2 6", true),
  style("armor", "Armor", "#fb923c", 4, null, true),
  style("artillery", "Artillery", "#fb923c", 2.5, "14 6", true),
  style("holding", "Holding", "var(--cv-muted-2)", 2.5, "3 3"),
];

/** A route's line: its kind's (movement when unknown), in its own colour when it has one. */
export function routeStyle(kind: string, color?: string): RouteStyle {
  const base = ROUTE_STYLES.find((s) => s.kind === kind) ?? ROUTE_STYLES[0];
  return color ? { ...base, color } : base;
}

export const WAYPOINT_COLORS: Record<string, string> = {
  complete: "var(--cv-success)",
  current: "var(--cv-cyan)",
  pending: "var(--cv-muted-2)",
  failed: "var(--cv-danger)",
  skipped: "var(--cv-warning)",
};

export interface Waypoint extends Obj {
  id: string;
  x: number;
  y: number;
  label: string;
  type: string;
  status: string;
  etaSeconds: number | null;
}

export function waypointsOf(route: { waypoints: Obj[] }): Waypoint[] {
  return route.waypoints.map((w, i) => ({
    ...w,
    id: typeof w.id === "string" ? w.id : `wp-${i}`,
    x: typeof w.x === "number" ? w.x : 0,
    y: typeof w.y === "number" ? w.y : 0,
    label: typeof w.label === "string" ? w.label : "",
    type: typeof w.type === "string" ? w.type : "regular",
    status: typeof w.status === "string" ? w.status : "pending",
    etaSeconds: typeof w.etaSeconds === "number" ? w.etaSeconds : null,
  }));
}

export const routeFinished = (status: string) =>
  status === "complete" || status === "aborted";

/** How many waypoints lead the route complete or skipped: the part drawn as done. */
export function doneCount(waypoints: readonly { status: string }[]): number {
  const i = waypoints.findIndex(
    (w) => w.status !== "complete" && w.status !== "skipped",
  );
  return i < 0 ? waypoints.length : i;
}

/** The list without that waypoint, or null when the route would fall below two. */
export function withoutWaypoint<W>(
  waypoints: readonly W[],
  index: number,
): W[] | null {
  if (waypoints.length <= 2 || index < 0 || index >= waypoints.length)
    return null;
  return waypoints.filter((_, i) => i !== index);
}

/** Which segment a point is nearest to, when within reach: the index of its first waypoint. */
export function segmentAt(
  points: readonly { x: number; y: number }[],
  p: { x: number; y: number },
  reach: number,
): number | null {
  let best: number | null = null;
  let bestDistance = reach;
  for (let i = 0; i + 1 < points.length; i++) {
    const d = distanceToSegment(p, points[i], points[i + 1]);
    if (d <= bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

export function distanceToSegment(
  p: { x: number; y: number },
  a: { x: number; y: number },
  b: { x: number; y: number },
): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const length = dx * dx + dy * dy;
  const t =
    length === 0
      ? 0
      : Math.max(
          0,
          Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / length),
        );
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

/** "m:ss" for a T+ time. */
export function tPlus(seconds: number): string {
  const s = Math.max(0, Math.round(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

/**
 * A T+ field's text: null clears the time, a number is seconds, undefined
 * is text that is not a time (the field stays open).
 */
export function parseTPlus(text: string): number | null | undefined {
  const t = text.trim();
  if (!t) return null;
  if (!/^\d+(:[0-5]?\d){0,2}$/.test(t)) return undefined;
  return t.split(":").reduce((sum, part) => sum * 60 + Number(part), 0);
}

export function waypointTitle(
  w: Waypoint,
  index: number,
  editable: boolean,
): string {
  const eta = w.etaSeconds !== null ? ` · T+${tPlus(w.etaSeconds)}` : "";
  return (
    `${w.label || `WP ${index + 1}`} · ${w.type} · ${w.status}${eta}` +
    (editable ? " — drag to move, double-click to delete" : "")
  );
}

// ---- measuring ---------------------------------------------------------------

export const SNAP_REACH = 24;

/** "50 u · 143°": the distance in board units and the bearing, up being 000. */
export function measureLabel(
  a: { x: number; y: number },
  b: { x: number; y: number },
): string {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const distance = Math.round(Math.hypot(dx, dy));
  if (dx === 0 && dy === 0) return "0 u";
  const bearing = Math.round((Math.atan2(dx, -dy) * 180) / Math.PI + 360) % 360;
  return `${distance} u · ${String(bearing).padStart(3, "0")}°`;
}

/** The unit whose position lies within reach of the point, nearest first. */
export function snapUnit<U extends { id: string; x: number; y: number }>(
  units: readonly U[],
  p: { x: number; y: number },
): U | null {
  let best: U | null = null;
  let bestDistance = SNAP_REACH;
  for (const u of units) {
    const d = Math.hypot(u.x - p.x, u.y - p.y);
    if (d <= bestDistance) {
      bestDistance = d;
      best = u;
    }
  }
  return best;
}

// ---- the held right button ---------------------------------------------------

/**
 * A right-button press held still becomes the radial menu; moving further
 * than the slop first cancels it. The context menu of the same click waits
 * for the release: some platforms ask for it on the press, which would
 * otherwise open it before the hold could count. A press that fired opens no
 * context menu, whether it was asked for during the hold or after it.
 */
export class LongPress {
  private timer: ReturnType<Timers["setTimeout"]> | null = null;
  private start: { x: number; y: number } | null = null;
  private fired = false;
  private held = false;
  private pending: (() => void) | null = null;
  private asked = false;
  private swallow = false;

  constructor(
    private readonly timers: Timers,
    private readonly fire: (x: number, y: number) => void,
  ) {}

  press(x: number, y: number): void {
    this.cancel();
    this.fired = false;
    this.held = true;
    this.pending = null;
    this.asked = false;
    this.swallow = false;
    this.start = { x, y };
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.fired = true;
      this.fire(x, y);
    }, LONG_PRESS_MS);
  }

  /** Whether a press is held now. */
  pressed(): boolean {
    return this.held;
  }

  move(x: number, y: number): void {
    if (!this.start || this.timer === null) return;
    if (Math.hypot(x - this.start.x, y - this.start.y) > LONG_PRESS_SLOP_PX)
      this.cancel();
  }

  /**
   * The context menu was asked for: opened now, kept for the release while
   * the button is held, or dropped when the press opened the radial menu.
   */
  context(open: () => void): void {
    if (this.held) {
      this.asked = true;
      if (!this.fired) this.pending = open;
      return;
    }
    if (this.swallow) {
      this.swallow = false;
      return;
    }
    open();
  }

  /** Ends the press; true when it had opened the radial menu. */
  release(): boolean {
    if (!this.held) return false;
    this.cancel();
    const fired = this.fired;
    const pending = this.pending;
    // A platform that asked during the hold asks no more after the release.
    this.swallow = fired && !this.asked;
    this.fired = false;
    this.held = false;
    this.asked = false;
    this.pending = null;
    // After the release's own click, which may close what opens here.
    if (!fired && pending) this.timers.setTimeout(pending, 0);
    return fired;
  }

  cancel(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
    this.start = null;
  }
}

// ---- Escape ------------------------------------------------------------------

/** What Escape closes, first open first. */
export const ESCAPE_ORDER = [
  "shortcuts",
  "templates",
  "radial",
  "contextMenu",
  "tPlus",
  "graphicEditor",
  "zoneSelection",
  "merge",
  "routeDrawing",
  "zoneDrawing",
  "graphicPlacing",
  "measuring",
  "routeSelection",
  "sketch",
  "briefing",
  "replay",
] as const;

export type Escapable = (typeof ESCAPE_ORDER)[number];

export function escapeTarget(
  open: Partial<Record<Escapable, boolean>>,
): Escapable | null {
  return ESCAPE_ORDER.find((k) => open[k]) ?? null;
}

// ---- the side panel ----------------------------------------------------------

/** A tab by id; the screen names it, `titled` ones with a tooltip too. */
export interface BoardTab {
  id: string;
  /** The number of records it lists, shown beside its name when above 0. */
  count?: number;
  titled?: boolean;
}

/** The side panel's tabs for this board and user, counts included. */
export function boardTabs(
  snapshot: TacticalSnapshot | null,
  can: (capability: string) => boolean,
): BoardTab[] {
  const incidents = snapshot?.incidents.length ?? 0;
  const tabs: (BoardTab | null)[] = [
    { id: "roster", titled: true },
    { id: "radar", titled: true },
    { id: "objectives", count: snapshot?.objectives.length ?? 0 },
    incidents > 0 || can("tactical.incident.create")
      ? { id: "accountability", count: incidents }
      : null,
    { id: "orders", count: snapshot?.orders.length ?? 0 },
    { id: "wings", count: snapshot?.wings.length ?? 0 },
    { id: "routes", count: snapshot?.routes.length ?? 0 },
    can("tactical.board.roles") ? { id: "roles" } : null,
    { id: "missionLog", titled: true },
    { id: "history" },
  ];
  return tabs.filter((t): t is BoardTab => t !== null);
}

export const DEFAULT_TAB = "objectives";

/** The tab shown: the chosen one while it is offered, else the objectives. */
export const shownTab = (tabs: readonly BoardTab[], chosen: string) =>
  tabs.some((t) => t.id === chosen) ? chosen : DEFAULT_TAB;

export const snapTo = (v: number, on: boolean) =>
  on ? Math.round(v / GRID) * GRID : v;
