/**
 * The member's dock as the server assembles it, read defensively, and what
 * the screen derives from it: freshness, the attention count, the next step
 * of a card and the needs-action list without what the cards already offer.
 */
import {
  type DockCheck,
  type DockOperation,
  activeOperations,
} from "../ops/rail";
import { parseTimestamp } from "../time";
import { isObject, text } from "../records";

export type { DockCheck, DockOperation };

export interface DockTitle {
  key: string;
  args: Record<string, string | number>;
}

/** What a dock button does; awaited ones are performed and waited for here. */
export interface DockAction {
  type: string;
  [field: string]: unknown;
}

export interface DockItem {
  id: string;
  title: DockTitle;
  urgency: string;
  action: DockAction | null;
  at: string;
  count: number;
  lane: string;
}

export interface DockLive {
  id: string;
  title: DockTitle;
  action: DockAction | null;
  count: number;
  capacity: number;
}

export interface DockCard extends DockOperation {
  checkedInCount: number;
  participants: number;
}

export interface DockSnapshot {
  generatedAt: string;
  opsSeq: number;
  viewerId: string;
  lanes: string[];
  active: DockCard[];
  next: DockCard | null;
  needsAction: DockItem[];
  risks: DockItem[];
  liveNow: DockLive[];
  recent: DockItem[];
  sources: unknown[];
  degraded: string[];
}

export const AWAITED_ACTIONS: ReadonlySet<string> = new Set([
  "ackOrder",
  "rsvp",
  "checkIn",
]);

export const RISK_LANES = ["commander", "logistics", "admin", "member"];

export const emptyDock = (): DockSnapshot => ({
  generatedAt: "",
  opsSeq: 0,
  viewerId: "",
  lanes: ["member"],
  active: [],
  next: null,
  needsAction: [],
  risks: [],
  liveNow: [],
  recent: [],
  sources: [],
  degraded: [],
});

type Obj = Record<string, unknown>;
const count = (v: unknown) =>
  typeof v === "number" && Number.isFinite(v) ? v : 0;
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

function title(v: unknown): DockTitle {
  if (!isObject(v)) return { key: text(v), args: {} };
  const args: Record<string, string | number> = {};
  if (isObject(v.args))
    for (const [k, a] of Object.entries(v.args))
      if (typeof a === "string" || typeof a === "number") args[k] = a;
  return { key: text(v.key), args };
}

function action(v: unknown): DockAction | null {
  return isObject(v) && typeof v.type === "string" ? (v as DockAction) : null;
}

function item(v: Obj): DockItem {
  return {
    id: text(v.id),
    title: title(v.title),
    urgency: text(v.urgency) || "info",
    action: action(v.action),
    at: text(v.at),
    count: count(v.count),
    lane: text(v.lane) || "member",
  };
}

function card(v: unknown): DockCard | null {
  const [op] = activeOperations({ active: [v] });
  if (!op || !isObject(v)) return null;
  return {
    ...op,
    checkedInCount: count(v.checkedInCount),
    participants: count(v.participants),
  };
}

const items = (v: unknown) => list(v).filter(isObject).map(item);

/** The answer laid over the empty snapshot; null when it is not a dock. */
export function dockFrom(answer: unknown): DockSnapshot | null {
  if (!isObject(answer) || !Array.isArray(answer.lanes)) return null;
  return {
    generatedAt: text(answer.generatedAt),
    opsSeq: count(answer.opsSeq),
    viewerId: text(answer.viewerId),
    lanes: answer.lanes.filter((l): l is string => typeof l === "string"),
    active: list(answer.active)
      .map(card)
      .filter((c): c is DockCard => c !== null),
    next: answer.next == null ? null : card(answer.next),
    needsAction: items(answer.needsAction),
    risks: items(answer.risks),
    liveNow: list(answer.liveNow)
      .filter(isObject)
      .map((v) => ({
        id: text(v.id),
        title: title(v.title),
        action: action(v.action),
        count: count(v.count),
        capacity: count(v.capacity),
      })),
    recent: items(answer.recent),
    sources: list(answer.sources),
    degraded: list(answer.degraded).filter(
      (d): d is string => typeof d === "string",
    ),
  };
}

export type Freshness = "none" | "fresh" | "aging" | "stale";

export function freshness(loadedAt: number, now: number): Freshness {
  if (loadedAt <= 0) return "none";
  const age = now - loadedAt;
  if (age < 30_000) return "fresh";
  if (age < 120_000) return "aging";
  return "stale";
}

/** Needs-action items that are not info, plus critical risks. */
export function attentionCount(d: DockSnapshot): number {
  return (
    d.needsAction.filter((i) => i.urgency !== "info").length +
    d.risks.filter((i) => i.urgency === "critical").length
  );
}

/** The first applicable check not done yet. */
export const nextStep = (c: DockOperation): DockCheck | null =>
  c.checks.find((k) => k.applicable && !k.done) ?? null;

export const actionKey = (a: unknown): string => JSON.stringify(a ?? null);

/** The cards shown: every active one, then the next one. */
export const cardsOf = (d: DockSnapshot): DockCard[] =>
  d.next ? [...d.active, d.next] : d.active;

/** The needs-action items left once those already offered as a card's next step are taken out. */
export function needsActionList(d: DockSnapshot): {
  shown: DockItem[];
  onCards: number;
} {
  const steps = new Set(
    cardsOf(d)
      .map(nextStep)
      .filter((s): s is DockCheck => s !== null && s.action != null)
      .map((s) => actionKey(s.action)),
  );
  const shown = d.needsAction.filter(
    (i) => i.action === null || !steps.has(actionKey(i.action)),
  );
  return { shown, onCards: d.needsAction.length - shown.length };
}

export const isRunning = (status: string) =>
  status === "live" || status === "completing";

/**
 * The card's clock: time since the start of a running operation, else the
 * time until a start still ahead; nothing when the time is missing or past.
 */
export function cardTime(
  c: DockOperation,
  now: number,
): { kind: "live"; ms: number } | { kind: "in"; at: string } | null {
  if (isRunning(c.status)) {
    const started = parseTimestamp(c.startedAt);
    return started === null ? null : { kind: "live", ms: now - started };
  }
  const at = parseTimestamp(c.scheduledAt);
  if (at === null || at <= now) return null;
  return { kind: "in", at: c.scheduledAt };
}

/** The risks by lane, in lane order, only lanes that have some. */
export function riskLanes(
  d: DockSnapshot,
): { lane: string; items: DockItem[] }[] {
  return RISK_LANES.map((lane) => ({
    lane,
    items: d.risks.filter((r) => r.lane === lane),
  })).filter((l) => l.items.length > 0);
}

/**
 * The card other parts of the shell show for an operation: the active card
 * with that operation, else the first active card, else none.
 */
export function cardFor(
  d: DockSnapshot,
  operationId: string | null,
): DockCard | null {
  return (
    d.active.find((c) => c.operationId === operationId) ?? d.active[0] ?? null
  );
}
