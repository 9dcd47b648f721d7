import { isMentionOf, plainText } from "../chat/body";
import type { DockAction } from "../dock/model";
import type {
  NotificationItem,
  NotificationRouter,
  NotifyCategory,
  NotifyKind,
  NotifyTitle,
} from "./router";

/** Where opening a notification goes; the root carries it out. */
export type NotifyAction =
  | { kind: "openChannel"; channelId: string }
  /** A dock button's action, performed as the dock performs it. */
  | { kind: "dock"; action: DockAction }
  | {
      kind: "openSection";
      section: string;
      operationId?: string;
      tab?: string;
    };

const HOUR = 3600_000;

const base = (id: string, now: number): NotificationItem<NotifyAction> => ({
  id,
  kind: "fyi",
  category: "server",
  source: "",
  title: { text: "" },
  operationId: "",
  objectId: "",
  at: "",
  seenAt: now,
  count: 1,
  action: null,
  actionRequired: false,
  escalated: false,
  expiresAt: 0,
});

/** Whether a body @-mentions a display name, as the message list marks it. */
export function mentions(body: string, displayName: string): boolean {
  for (const m of body.matchAll(/@([\p{L}\p{N}_-]+)/gu))
    if (isMentionOf(m[1]!, displayName)) return true;
  return false;
}

export interface IncomingMessage {
  id: string;
  channelId: string;
  authorId: string;
  body: string;
}

/** The item of a server message, or null when it should not notify. */
export function messageItem(
  m: IncomingMessage,
  ctx: {
    selfId: string;
    selfName: string;
    activeChannelId: string | null;
    focused: boolean;
    channelName: string | null;
    now: number;
  },
): NotificationItem<NotifyAction> | null {
  if (m.authorId === ctx.selfId) return null;
  const mention = mentions(m.body, ctx.selfName);
  if (!mention && m.channelId === ctx.activeChannelId && ctx.focused)
    return null;
  const channel = ctx.channelName ?? "channel";
  return {
    ...base(`message:${m.id}`, ctx.now),
    kind: mention ? "action" : "fyi",
    category: "mentions",
    source: `channel:${m.channelId}`,
    title: mention
      ? { key: "notify.mention", args: { channel } }
      : { text: `# ${channel}` },
    objectId: m.id,
    // The title names only the channel; the words say what was written.
    detail: plainText(m.body, 160).trim(),
    action: { kind: "openChannel", channelId: m.channelId },
    actionRequired: mention,
    expiresAt: ctx.now + 6 * HOUR,
  };
}

/** The reconnecting warning while the link is reconnecting; resolved otherwise. */
export function syncConnection(
  router: NotificationRouter<NotifyAction>,
  reconnecting: boolean,
  now: number,
): void {
  const present = router.ids().includes("connection");
  if (reconnecting && !present)
    router.ingest({
      ...base("connection", now),
      kind: "warning",
      category: "server",
      source: "connection",
      title: { key: "notify.reconnecting" },
    });
  else if (!reconnecting && present) router.resolve("connection");
}

/** A needs-action entry or risk of the dock, as the dock snapshot holds it. */
export interface DockEntry {
  id: string;
  urgency: string;
  domain: string;
  title: string | NotifyTitle;
  operationId?: string;
  objectId?: string;
  at?: string;
  count?: number;
  action?: NotifyAction | null;
}

const KIND_OF_URGENCY: Record<string, NotifyKind> = {
  critical: "critical",
  warning: "warning",
  action: "action",
};
const categoryOfDomain = (domain: string): NotifyCategory =>
  domain === "orders"
    ? "orders"
    : domain === "logistics"
      ? "logistics"
      : domain === "server" || domain === "presence"
        ? "server"
        : "operations";

/**
 * Brings the router's "dock:" items in line with the dock: every needs-action
 * entry and every risk becomes an item, the others are resolved. The dock
 * feature calls it whenever its snapshot loads or changes.
 */
export function syncFromDock(
  router: NotificationRouter<NotifyAction>,
  dock: { needsAction: DockEntry[]; risks: DockEntry[] } | null,
  now: number,
): void {
  if (!dock) return router.reset();
  const seen = new Set<string>();
  const add = (e: DockEntry, required: boolean) => {
    const id = `dock:${e.id}`;
    seen.add(id);
    router.ingest({
      ...base(id, now),
      kind: KIND_OF_URGENCY[e.urgency] ?? "fyi",
      category: categoryOfDomain(e.domain),
      source: `dock:${e.domain}`,
      title: typeof e.title === "string" ? { text: e.title } : e.title,
      operationId: e.operationId ?? "",
      objectId: e.objectId ?? "",
      at: e.at ?? "",
      count: e.count ?? 1,
      action: e.action ?? null,
      actionRequired: required,
    });
  };
  for (const e of dock.needsAction) add(e, e.urgency !== "info");
  for (const e of dock.risks) add(e, false);
  for (const id of router.ids())
    if (id.startsWith("dock:") && !seen.has(id)) router.resolve(id);
}

/** An automation rule's notice addressed to the user. */
export function automationItem(
  n: {
    executionId: string;
    ruleId: string;
    text?: string;
    operationId?: string;
  },
  now: number,
): NotificationItem<NotifyAction> {
  return {
    ...base(`automation:${n.executionId}`, now),
    kind: "action",
    category: "operations",
    source: `automation:${n.ruleId}`,
    title: n.text ? { text: n.text } : { key: "notify.automation.generic" },
    operationId: n.operationId ?? "",
    action: n.operationId
      ? {
          kind: "openSection",
          section: "operations",
          operationId: n.operationId,
          tab: "roster",
        }
      : null,
    expiresAt: now + 24 * HOUR,
  };
}

/** A qualification about to expire. */
export function trainingItem(
  t: { id: string; qualification: string; expiresAt: string },
  now: number,
): NotificationItem<NotifyAction> {
  return {
    ...base(`training:${t.id}`, now),
    kind: "action",
    category: "operations",
    source: "training",
    title: {
      key: "notify.training.expiring",
      args: { qualification: t.qualification, at: t.expiresAt.slice(0, 10) },
    },
    actionRequired: true,
    expiresAt: Date.parse(t.expiresAt) || 0,
  };
}

/** A schedule reminder for an operation the user is part of (staffing risks: commanders only). */
export function reminderItem(
  r: {
    id: string;
    kind: string;
    operationId: string;
    operationName: string;
    minutesBefore: number;
    scheduledAt: string;
  },
  now: number,
): NotificationItem<NotifyAction> {
  const risk = r.kind === "staffingRisk";
  return {
    ...base(`reminder:${r.id}`, now),
    kind: risk ? "warning" : "action",
    category: "operations",
    source: "schedule",
    title: {
      key: `notify.reminder.${r.kind}`,
      args: { name: r.operationName, minutes: r.minutesBefore },
    },
    operationId: r.operationId,
    action: {
      kind: "openSection",
      section: "operations",
      operationId: r.operationId,
      tab: "roster",
    },
    actionRequired: !risk,
    expiresAt: Date.parse(r.scheduledAt) || 0,
  };
}

/** The domain a dock entry belongs to, told by what its button does. */
function domainOfAction(action: DockAction | null): string {
  switch (action?.type) {
    case "ackOrder":
      return "orders";
    case "openLogistics":
      return "logistics";
    case "openStatus":
      return "server";
    default:
      return "operations";
  }
}

/** The dock snapshot's needs-action entries and risks as `syncFromDock` takes them. */
export function dockEntries(dock: {
  needsAction: DockSourceItem[];
  risks: DockSourceItem[];
}): { needsAction: DockEntry[]; risks: DockEntry[] } {
  const entry = (i: DockSourceItem): DockEntry => {
    const operationId = i.action?.operationId;
    return {
      id: i.id,
      urgency: i.urgency,
      domain: domainOfAction(i.action),
      title: { key: i.title.key, args: i.title.args },
      operationId: typeof operationId === "string" ? operationId : "",
      at: i.at,
      count: i.count || 1,
      action: i.action ? { kind: "dock", action: i.action } : null,
    };
  };
  return {
    needsAction: dock.needsAction.map(entry),
    risks: dock.risks.map(entry),
  };
}

/** A dock item as the dock snapshot holds it. */
export interface DockSourceItem {
  id: string;
  title: { key: string; args: Record<string, string | number> };
  urgency: string;
  action: DockAction | null;
  at: string;
  count: number;
}
