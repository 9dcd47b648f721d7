/**
 * The one-line bar of the active operation: which operation it shows, its
 * clock, the member's line and the shortcuts, from the dock's view of the
 * operations running now.
 */
import type { KeyValueStore } from "../env";
import { parseTimestamp } from "../time";
import type { CommsGroup } from "./snapshot";
import { isObject, text } from "../records";
import { labelOf } from "../i18n/label";

export const RAIL_COLLAPSED_KEY = "corvalen.rail.collapsed.v1";
export const RAIL_PINNED_KEY = "corvalen.rail.pinned.v1";

export interface DockCheck {
  key: string;
  applicable: boolean;
  done: boolean;
  action: unknown;
}

/** An operation as the dock describes it to this member. */
export interface DockOperation {
  operationId: string;
  name: string;
  status: string;
  startedAt: string;
  scheduledAt: string;
  tacticalBoardId: string;
  preflightVerdict: string;
  preflightBlockers: number;
  participating: boolean;
  commanding: boolean;
  unitName: string;
  role: string;
  assetLabel: string;
  crewStation: string;
  operationalState: string;
  comms: { name: string }[];
  pendingOrders: number;
  pendingOrderText: string;
  total: number;
  ready: number;
  checks: DockCheck[];
}

const count = (v: unknown) =>
  typeof v === "number" && Number.isFinite(v) ? v : 0;
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

function dockOperation(v: Record<string, unknown>): DockOperation {
  return {
    operationId: text(v.operationId),
    name: text(v.name),
    status: text(v.status),
    startedAt: text(v.startedAt),
    scheduledAt: text(v.scheduledAt),
    tacticalBoardId: text(v.tacticalBoardId),
    preflightVerdict: text(v.preflightVerdict),
    preflightBlockers: count(v.preflightBlockers),
    participating: v.participating === true,
    commanding: v.commanding === true,
    unitName: text(v.unitName),
    role: text(v.role),
    assetLabel: text(v.assetLabel),
    crewStation: text(v.crewStation),
    operationalState: text(v.operationalState),
    comms: list(v.comms)
      .filter(isObject)
      .map((c) => ({ name: text(c.name) })),
    pendingOrders: count(v.pendingOrders),
    pendingOrderText: text(v.pendingOrderText),
    total: count(v.total),
    ready: count(v.ready),
    checks: list(v.checks)
      .filter(isObject)
      .map((c) => ({
        key: text(c.key),
        applicable: c.applicable === true,
        done: c.done === true,
        action: c.action ?? null,
      })),
  };
}

/** The dock's active operations; anything unreadable counts as none. */
export function activeOperations(dock: unknown): DockOperation[] {
  if (!isObject(dock)) return [];
  return list(dock.active)
    .filter(isObject)
    .map(dockOperation)
    .filter((o) => o.operationId !== "");
}

export interface RailPrefs {
  collapsed: boolean;
  pinned: string | null;
}

export function readRailPrefs(storage: KeyValueStore): RailPrefs {
  try {
    return {
      collapsed: storage.get(RAIL_COLLAPSED_KEY) === "1",
      pinned: storage.get(RAIL_PINNED_KEY) || null,
    };
  } catch {
    return { collapsed: false, pinned: null };
  }
}

export function storeCollapsed(storage: KeyValueStore, collapsed: boolean) {
  try {
    storage.set(RAIL_COLLAPSED_KEY, collapsed ? "1" : "0");
  } catch {
    // Not kept: the bar opens expanded next time.
  }
}

export function storePinned(storage: KeyValueStore, id: string | null) {
  try {
    if (id) storage.set(RAIL_PINNED_KEY, id);
    else storage.remove(RAIL_PINNED_KEY);
  } catch {
    // Not kept: the first active operation shows next time.
  }
}

/** The pinned operation while it is active, else the first active one. */
export function shownOperation(
  active: DockOperation[],
  pinned: string | null,
): DockOperation | null {
  return active.find((o) => o.operationId === pinned) ?? active[0] ?? null;
}

const running = (status: string) =>
  status === "live" || status === "completing";

/** How often the clock redraws; null when it does not tick. */
export function clockEvery(
  status: string,
  performance: boolean,
  fixedTime: boolean,
): number | null {
  if (fixedTime || performance) return null;
  return running(status) ? 1000 : 15_000;
}

const two = (n: number) => String(n).padStart(2, "0");

/** Whole seconds as hours, minutes and seconds, two digits each. */
export function hms(ms: number): string {
  const s = Math.max(0, Math.floor(ms / 1000));
  return `${two(Math.floor(s / 3600))}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}`;
}

/** The time text: since the start of a running operation, else until its start. */
export function railTime(
  op: DockOperation,
  now: number,
): { key: "dock.elapsed" | "dock.startsIn"; time: string } | null {
  if (running(op.status)) {
    const started = parseTimestamp(op.startedAt);
    return started === null
      ? null
      : { key: "dock.elapsed", time: hms(now - started) };
  }
  const at = parseTimestamp(op.scheduledAt);
  if (at === null || at <= now) return null;
  return { key: "dock.startsIn", time: hms(at - now) };
}

type Translate = (
  key: string,
  values?: Record<string, string | number>,
) => string;

/** The member's own line under the operation's name. */
export function userLine(op: DockOperation, t: Translate): string {
  const parts: string[] = [];
  if (op.participating) {
    const unit = [op.unitName, op.role].filter(Boolean).join(" ");
    parts.push(unit || t("dock.unassigned"));
    const asset = op.assetLabel
      ? [op.assetLabel, op.crewStation].filter(Boolean).join(" · ")
      : "";
    if (asset) parts.push(asset);
    if (op.operationalState)
      parts.push(labelOf(t, "ops.state.", op.operationalState));
  } else if (op.commanding) parts.push(t("dock.commanding"));
  let line = parts.join(" · ") || t("dock.notParticipating");
  if (op.total > 0)
    line += ` · ${t("dock.readiness", { ready: op.ready, total: op.total })}`;
  return line;
}

export type RailTarget =
  | { kind: "tab"; tab: string }
  | { kind: "briefings" }
  | { kind: "channel"; channelId: string }
  | { kind: "tactical" }
  | { kind: "action"; action: unknown };

export interface RailShortcut {
  id: string;
  label: string;
  title?: string;
  danger?: boolean;
  target: RailTarget;
}

export interface RailContext {
  section: string;
  performance: boolean;
  /** Published briefings linked to the operation. */
  briefings: number;
  /** The operation's comms groups in the operations snapshot. */
  groups: CommsGroup[];
}

/**
 * The nets the member is on, as the dock card names them, among the
 * operation's comms groups that have a channel to open: the leaders' net
 * first, then in the card's order. A net the member is not on is never
 * offered, even when it is the only one with a channel.
 */
export function memberNets(
  op: Pick<DockOperation, "operationId" | "comms">,
  groups: CommsGroup[],
): CommsGroup[] {
  const names = op.comms.map((c) => c.name);
  return groups
    .filter(
      (g) =>
        g.operationId === op.operationId &&
        g.channelId !== "" &&
        names.includes(g.name),
    )
    .map((g) => ({
      g,
      at: names.indexOf(g.name) + (g.kind === "leaders" ? -names.length : 0),
    }))
    .sort((a, b) => a.at - b.at)
    .map(({ g }) => g);
}

/** The shortcuts of the expanded bar, in their order. */
export function railShortcuts(
  op: DockOperation,
  ctx: RailContext,
  t: Translate,
): RailShortcut[] {
  const out: RailShortcut[] = [];
  if (op.preflightBlockers > 0)
    out.push({
      id: "preflight",
      danger: true,
      label: t("dock.preflight.blockers", {
        verdict: t(`pfl.verdict.${op.preflightVerdict || "unknown"}`),
        count: op.preflightBlockers,
      }),
      target: { kind: "tab", tab: "preflight" },
    });
  if (ctx.briefings > 0)
    out.push({
      id: "briefing",
      label: t("rail.briefing", { count: ctx.briefings }),
      title: t("rail.briefing.hint"),
      target: { kind: "briefings" },
    });
  if (op.pendingOrders > 0)
    out.push({
      id: "orders",
      label: t("rail.orders", { count: op.pendingOrders }),
      title: op.pendingOrderText || undefined,
      target: { kind: "tab", tab: "orders" },
    });
  // The member's own net, and only one with a channel: a net they are not
  // on, or one without a channel, would lead somewhere useless.
  const [withChannel] = memberNets(op, ctx.groups);
  const next = op.checks.find((c) => c.applicable && !c.done);
  if (
    next &&
    next.key !== "orders" &&
    !ctx.performance &&
    ctx.section !== "dock"
  )
    out.push({
      id: "next",
      label: t(`dock.do.${next.key}`),
      // The comms step is done by being on the net, so it opens the channel
      // itself rather than the list of nets.
      target:
        next.key === "comms" && withChannel
          ? { kind: "channel", channelId: withChannel.channelId }
          : { kind: "action", action: next.action },
    });
  if (withChannel)
    out.push({
      id: "comms",
      label: t("rail.comms"),
      title: op.comms.map((g) => g.name).join(", ") || undefined,
      target: { kind: "channel", channelId: withChannel.channelId },
    });
  if (op.tacticalBoardId && ctx.section !== "tactical")
    out.push({
      id: "tactical",
      label: t("nav.tactical"),
      target: { kind: "tactical" },
    });
  out.push({
    id: "requests",
    label: t("rail.requests"),
    target: { kind: "tab", tab: "requests" },
  });
  if (ctx.section !== "operations" && ctx.section !== "tactical")
    out.push({
      id: "roster",
      label: t("dock.open"),
      target: { kind: "tab", tab: "roster" },
    });
  return out;
}

/** Published knowledge documents that link to the operation. */
export function linkedBriefings(
  knowledge: unknown,
  operationId: string,
): number {
  if (!isObject(knowledge)) return 0;
  return list(knowledge.docs).filter(
    (d) =>
      isObject(d) &&
      d.status === "published" &&
      list(d.links).some(
        (l) => isObject(l) && l.kind === "operation" && l.id === operationId,
      ),
  ).length;
}
