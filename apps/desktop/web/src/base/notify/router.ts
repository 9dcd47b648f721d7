/**
 * One router for everything that may interrupt the user: it decides per item
 * whether to toast, play a sound, list and count it, from the settings, the
 * focus mode, quiet hours and snooze; holds items back during focus modes and
 * hands them over as a digest; and escalates action items nobody answered.
 */
import { Signal } from "../store";

export const KINDS = ["fyi", "action", "warning", "critical"] as const;
export type NotifyKind = (typeof KINDS)[number];
export type NotifyCategory =
  "mentions" | "orders" | "operations" | "logistics" | "server";

export type NotifyTitle =
  { text: string } | { key: string; args?: Record<string, unknown> };

export interface NotificationItem<A = unknown> {
  id: string;
  kind: NotifyKind;
  category: NotifyCategory;
  source: string;
  title: NotifyTitle;
  operationId: string;
  objectId: string;
  at: string;
  /** Milliseconds; 0 means "now" on arrival. */
  seenAt: number;
  count: number;
  action: A | null;
  actionRequired: boolean;
  escalated: boolean;
  /** Milliseconds; 0 for never. */
  expiresAt: number;
  /** A line of what it is about, such as a message's words. */
  detail?: string;
}

export type FocusMode =
  | "normal"
  | "inOperation"
  | "commander"
  | "streamer"
  | "focus"
  | "dnd"
  | "emergencies";

export interface RouterSettings {
  notifications: boolean;
  notifyOnMention: boolean;
  notifyOrders: boolean;
  notifyOperations: boolean;
  notifyLogistics: boolean;
  dndEnabled: boolean;
  quietStartHour: number;
  quietEndHour: number;
  focusMode: string;
  streamerMode: boolean;
}

export interface RouterInputs {
  settings: RouterSettings;
  /** Local hour when the inputs were given. */
  hour: number;
  activeOperationIds: readonly string[];
  commander: boolean;
}

export type Reason =
  "master" | "category" | "snoozed" | "mode" | "dnd" | "quiet" | "";

export interface Decision {
  toast: boolean;
  sound: boolean;
  list: boolean;
  badge: boolean;
  reason: Reason;
}

export interface Digest<A = unknown> {
  mode: string;
  since: number;
  items: NotificationItem<A>[];
}

const HOLDING = new Set(["focus", "dnd", "emergencies", "inOperation"]);
export const ESCALATE_AFTER_MS = 10 * 60 * 1000;
export const SWEEP_EVERY_MS = 15 * 1000;

const rank = (k: NotifyKind) => KINDS.indexOf(k);

/** "streamer" when the focus mode is normal and streamer mode is on. */
export const effectiveFocusMode = (s: RouterSettings): string =>
  s.focusMode === "normal" && s.streamerMode ? "streamer" : s.focusMode;

export function inQuietHours(
  start: number,
  end: number,
  hour: number,
): boolean {
  if (start === end) return false;
  if (start < end) return start <= hour && hour < end;
  return hour >= start || hour < end;
}

const CATEGORY_SETTING: Record<NotifyCategory, keyof RouterSettings | null> = {
  mentions: "notifyOnMention",
  orders: "notifyOrders",
  operations: "notifyOperations",
  logistics: "notifyLogistics",
  server: null,
};

/**
 * An @-mention of the user. Message items carry category "mentions" whether
 * or not they mention anyone; only a mention needs an answer.
 */
export const isAtMention = (item: NotificationItem) =>
  item.category === "mentions" && item.actionRequired;

/** The decision for an item in the given context; the first rule that applies wins. */
export function decide(
  item: NotificationItem,
  inputs: RouterInputs,
  now: number,
  snoozedUntil: number,
): Decision {
  const s = inputs.settings;
  const critical = item.kind === "critical";
  const quietly = (reason: Reason, badge = critical): Decision => ({
    toast: false,
    sound: false,
    list: true,
    badge,
    reason,
  });
  if (!s.notifications) return quietly("master");
  const setting = CATEGORY_SETTING[item.category];
  if (setting && s[setting] === false)
    return {
      toast: false,
      sound: false,
      list: critical,
      badge: false,
      reason: "category",
    };
  if (now < snoozedUntil && !critical) return quietly("snoozed");
  if (!admits(effectiveFocusMode(s), item, inputs)) return quietly("mode");
  const quiet = inQuietHours(s.quietStartHour, s.quietEndHour, inputs.hour);
  if (
    !critical &&
    (s.dndEnabled || quiet) &&
    !(!s.dndEnabled && isAtMention(item) && s.notifyOnMention)
  )
    return quietly(s.dndEnabled ? "dnd" : "quiet", item.actionRequired);
  const loud = item.kind !== "fyi" || isAtMention(item);
  return {
    toast: loud,
    sound: loud,
    list: true,
    badge: item.actionRequired || critical,
    reason: "",
  };
}

function admits(
  mode: string,
  item: NotificationItem,
  inputs: RouterInputs,
): boolean {
  if (item.kind === "critical") return true;
  switch (mode) {
    case "normal":
    case "streamer":
      return true;
    case "inOperation":
      return (
        item.actionRequired ||
        (item.operationId !== "" &&
          inputs.activeOperationIds.includes(item.operationId))
      );
    case "commander":
      return item.kind !== "fyi";
    case "focus":
      return item.actionRequired;
    default:
      return false;
  }
}

export interface RouterSinks<A> {
  toast(item: NotificationItem<A>): void;
  sound(item: NotificationItem<A>): void;
}

export class NotificationRouter<A = unknown> {
  private items = new Map<string, NotificationItem<A>>();
  private read = new Set<string>();
  private heldSince: { mode: string; since: number } | null = null;
  private held = new Set<string>();
  private digestValue: Digest<A> | null = null;
  private snoozedUntilValue = 0;
  private readonly changes = new Signal();
  private version = 0;

  constructor(
    private readonly sinks: RouterSinks<A>,
    private inputs: RouterInputs,
    private readonly now: () => number,
  ) {
    const mode = effectiveFocusMode(inputs.settings);
    if (HOLDING.has(mode)) this.heldSince = { mode, since: now() };
  }

  get snoozedUntil(): number {
    return this.snoozedUntilValue;
  }
  get digest(): Digest<A> | null {
    return this.digestValue;
  }
  get hold(): { mode: string; since: number } | null {
    return this.heldSince;
  }
  get focusMode(): string {
    return effectiveFocusMode(this.inputs.settings);
  }
  /** Changes on every change; for views that read the router as an external store. */
  get revision(): number {
    return this.version;
  }

  update(inputs: RouterInputs): void {
    const before = effectiveFocusMode(this.inputs.settings);
    const after = effectiveFocusMode(inputs.settings);
    this.inputs = inputs;
    if (HOLDING.has(before) && !HOLDING.has(after)) this.endHold(before);
    else if (!HOLDING.has(before) && HOLDING.has(after)) {
      this.heldSince = { mode: after, since: this.now() };
      this.held.clear();
    }
    this.tell();
  }

  private endHold(mode: string): void {
    const items = [...this.held]
      .map((id) => this.items.get(id))
      .filter((i): i is NotificationItem<A> => i !== undefined)
      .sort((a, b) => b.seenAt - a.seenAt);
    if (items.length)
      this.digestValue = {
        mode: this.heldSince?.mode ?? mode,
        since: this.heldSince?.since ?? this.now(),
        items,
      };
    this.heldSince = null;
    this.held.clear();
  }

  decisionFor(item: NotificationItem<A>): Decision {
    return decide(item, this.inputs, this.now(), this.snoozedUntilValue);
  }

  ingest(incoming: NotificationItem<A>): Decision {
    const old = this.items.get(incoming.id);
    const item: NotificationItem<A> = old
      ? { ...incoming, seenAt: old.seenAt, escalated: old.escalated }
      : { ...incoming, seenAt: incoming.seenAt || this.now() };
    this.items.set(item.id, item);
    const d = this.decisionFor(item);
    if (!old || rank(item.kind) > rank(old.kind)) this.deliver(item, d);
    this.tell();
    return d;
  }

  private deliver(item: NotificationItem<A>, d: Decision): void {
    if (d.toast) this.sinks.toast(item);
    if (d.sound) this.sinks.sound(item);
    if (
      !d.toast &&
      this.heldSince &&
      ["mode", "dnd", "quiet", "snoozed"].includes(d.reason)
    )
      this.held.add(item.id);
  }

  resolve(id: string): void {
    if (this.items.delete(id)) {
      this.read.delete(id);
      this.held.delete(id);
      this.tell();
    }
  }

  markRead(id: string): void {
    if (!this.items.has(id) || this.read.has(id)) return;
    this.read.add(id);
    this.tell();
  }

  markAllRead(): void {
    for (const id of this.items.keys()) this.read.add(id);
    this.tell();
  }

  isRead(id: string): boolean {
    return this.read.has(id);
  }

  /** Snoozes until the given time (0 ends it); a future time starts a hold. */
  snooze(until: number): void {
    this.snoozedUntilValue = until;
    if (until > this.now() && !this.heldSince)
      this.heldSince = { mode: "snoozed", since: this.now() };
    else if (until === 0 && this.heldSince?.mode === "snoozed")
      this.endHold("snoozed");
    this.tell();
  }

  /** Drops expired items and escalates unanswered action items. */
  sweep(): void {
    const now = this.now();
    let changed = false;
    for (const item of [...this.items.values()]) {
      if (item.expiresAt && item.expiresAt <= now) {
        this.items.delete(item.id);
        this.read.delete(item.id);
        this.held.delete(item.id);
        changed = true;
        continue;
      }
      if (
        item.kind === "action" &&
        item.actionRequired &&
        !item.escalated &&
        !this.read.has(item.id) &&
        now - item.seenAt >= ESCALATE_AFTER_MS
      ) {
        const up = { ...item, kind: "critical" as const, escalated: true };
        this.items.set(up.id, up);
        this.deliver(up, this.decisionFor(up));
        changed = true;
      }
    }
    if (changed) this.tell();
  }

  list(): NotificationItem<A>[] {
    return [...this.items.values()].sort(
      (a, b) => rank(b.kind) - rank(a.kind) || b.seenAt - a.seenAt,
    );
  }

  badgeCount(): number {
    let n = 0;
    for (const item of this.items.values())
      if (!this.read.has(item.id) && this.decisionFor(item).badge) n++;
    return n;
  }

  highest(): NotifyKind {
    let best: NotifyKind = "fyi";
    for (const item of this.items.values())
      if (rank(item.kind) > rank(best)) best = item.kind;
    return best;
  }

  size(): number {
    return this.items.size;
  }

  ids(): string[] {
    return [...this.items.keys()];
  }

  reset(): void {
    this.items.clear();
    this.read.clear();
    this.held.clear();
    this.digestValue = null;
    this.tell();
  }

  dismissDigest(): void {
    if (!this.digestValue) return;
    this.digestValue = null;
    this.tell();
  }

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  private tell(): void {
    this.version++;
    this.changes.emit();
  }
}
