import type { Clock } from "../../base/env";
import type { Translator } from "../../base/i18n/translator";
import {
  type IncomingMessage,
  type NotifyAction,
  automationItem,
  dockEntries,
  messageItem,
  reminderItem,
  syncFromDock,
  syncConnection,
  trainingItem,
} from "../../base/notify/feeds";
import {
  type NotificationItem,
  NotificationRouter,
  type NotifyTitle,
  type RouterInputs,
  SWEEP_EVERY_MS,
  effectiveFocusMode,
} from "../../base/notify/router";
import {
  type QueueEntry,
  type SpeechEngine,
  type SpokenOrder,
  SpokenOrders,
  isForUser,
} from "../../base/notify/spoken";
import { asOrder } from "../../base/orders/rules";
import type { Settings } from "../../base/settings/record";
import type { ServerConnection } from "../../base/connection/connection";
import type { HostNotifications } from "../../platform/host/bridge";
import { Signal } from "../../base/store";
import { memberShown } from "../../base/kit/identity";

/** A sound the router asks for; the voice feature's cue gate plays it. */
export type SoundRequest = (
  cue: "mention" | "join",
  name: "critical" | "mention" | "notification",
  critical: boolean,
) => void;

/**
 * What the hub needs of the user's voice: the gate that keeps notification
 * sounds off the user's speech, whether the microphone is live or the user is
 * in a voice room, and every start of transmitting (which interrupts a
 * read-out).
 */
export interface VoiceSignals {
  notificationSound(
    name: "critical" | "mention" | "notification",
    options: { informational: boolean },
  ): void;
  micLive(): boolean;
  inVoice(): boolean;
  onTransmitStart(listener: () => void): () => void;
}

export interface NotifyHubDeps {
  clock: Clock;
  translator: Translator;
  /** The host's notifications; absent outside the desktop host. */
  notifications: HostNotifications | null;
  settings: Settings;
  streamer(): boolean;
  focused(): boolean;
  speech: SpeechEngine | null;
  /** Plays a cue when no voice is followed (pages without one). */
  sound?: SoundRequest;
  /** Whether the user's voice media is connected or reconnecting. */
  inVoice?(): boolean;
  micLive?(): boolean;
}

const NO_DOCK = { activeOperationIds: [] as string[], commander: false };

function spokenOrderOf(raw: Record<string, unknown>): SpokenOrder {
  const o = asOrder(raw);
  return {
    id: o.id,
    revision: o.revision,
    text: o.text,
    priority: o.priority,
    status: o.status,
    issuerId: o.issuedBy,
    receipts: o.receipts.map((r) => ({ userId: r.accountId, state: r.state })),
  };
}

/** The text of an item's title: its text, or its key with its text-valued arguments. */
export function titleText(title: NotifyTitle, t: Translator["t"]): string {
  if ("text" in title) return title.text;
  const args: Record<string, string | number> = {};
  for (const [k, v] of Object.entries(title.args ?? {}))
    if (typeof v === "string" || typeof v === "number") args[k] = v;
  return t(title.key, args);
}

/**
 * The main surface's notification router with its feeds and sinks, and the
 * spoken-orders queue. Features add items with `router.ingest` (or the feed
 * helpers of base/notify/feeds) and orders with `spoken.offer`.
 */
export class NotifyHub {
  readonly router: NotificationRouter<NotifyAction>;
  readonly spoken: SpokenOrders;
  private settings: Settings;
  private permission: Promise<boolean> | null = null;
  private sweepTimer: unknown;
  private detach: (() => void) | null = null;
  private centreOpen = false;
  private readonly changes = new Signal();
  private rev = 0;
  private orderValid: (orderId: string) => boolean = () => true;
  /** An order the feed has seen that is withdrawn, superseded or no longer the user's. */
  private orderGone: (orderId: string) => boolean = () => false;
  private voice: VoiceSignals | null = null;
  /** What the router's decisions take from the dock. */
  private dockInputs = NO_DOCK;
  private offVoice: (() => void) | null = null;

  constructor(private readonly deps: NotifyHubDeps) {
    this.settings = deps.settings;
    this.router = new NotificationRouter<NotifyAction>(
      { toast: (i) => void this.toast(i), sound: (i) => this.sound(i) },
      this.inputs(),
      () => deps.clock.now(),
    );
    this.spoken = new SpokenOrders(
      deps.speech,
      {
        allowed: () =>
          this.settings.orderSpeech &&
          this.settings.soundEffects &&
          this.settings.speechVolume > 0,
        micLive: () => this.micLive(),
        stillValid: (id) => this.orderValid(id),
        options: () => ({
          voiceUri: this.settings.speechVoice,
          rate: this.settings.speechRate / 100,
          volume: this.settings.speechVolume / 100,
        }),
      },
      deps.clock,
    );
    this.router.subscribe(() => this.tell());
    this.spoken.subscribe(() => this.tell());
    this.sweepTimer = deps.clock.setInterval(
      () => this.router.sweep(),
      SWEEP_EVERY_MS,
    );
  }

  private inputs(): RouterInputs {
    return {
      settings: this.settings,
      hour: new Date(this.deps.clock.now()).getHours(),
      activeOperationIds: this.dockInputs.activeOperationIds,
      commander: this.dockInputs.commander,
    };
  }

  setSettings(settings: Settings): void {
    const muted = this.settings.soundEffects && !settings.soundEffects;
    this.settings = settings;
    this.router.update(this.inputs());
    if (muted) this.spoken.cancelAll("master mute");
  }

  get focusMode(): string {
    return effectiveFocusMode(this.settings);
  }

  /**
   * Takes the user's voice: notification sounds go through its gate instead
   * of `deps.sound`, and its microphone holds back and interrupts spoken
   * orders. `null` lets go of it.
   */
  micLive(): boolean {
    return this.voice?.micLive() ?? this.deps.micLive?.() ?? false;
  }

  followVoice(voice: VoiceSignals | null): void {
    this.offVoice?.();
    this.offVoice = null;
    this.voice = voice;
    if (voice)
      this.offVoice = voice.onTransmitStart(() =>
        this.spoken.interruptForMic(),
      );
  }

  /** Follows a server connection: its messages and its link state. */
  attach(
    conn: ServerConnection | null,
    ctx: {
      activeChannelId(): string | null;
      channelName(id: string): string | null;
      selfName(): string;
    },
  ): void {
    this.detach?.();
    this.detach = null;
    this.spoken.cancelAll("connection");
    if (this.dockInputs !== NO_DOCK) {
      this.dockInputs = NO_DOCK;
      this.router.update(this.inputs());
    }
    if (!conn) return;
    const previous = conn.onMessage;
    conn.onMessage = (m) => {
      previous?.(m);
      this.onMessage(m as IncomingMessage, conn, ctx);
    };
    const follow = () =>
      syncConnection(
        this.router,
        conn.snapshot().state === "reconnecting",
        this.deps.clock.now(),
      );
    follow();
    const followOrders = this.ordersFeed(conn);
    const followOrg = this.organisationFeed(conn);
    const followDock = this.dockFeed(conn);
    const followSchedule = this.scheduleFeed(conn);
    followDock();
    followOrg();
    followSchedule();
    const off = conn.subscribe(() => {
      if (conn.snapshot().state === "offline") this.spoken.cancelAll("offline");
      follow();
      followOrders();
      followDock();
      followOrg();
      followSchedule();
    });
    this.detach = () => {
      off();
      this.orderValid = () => true;
      if (conn.onMessage !== previous) conn.onMessage = previous;
    };
  }

  /**
   * The dock's needs-action entries and risks, and what decisions take from
   * it (its active operations, whether the user commands). A dock that is
   * unloaded again (disconnect, sign-out) empties the router; one that never
   * loaded leaves the other feeds' items alone.
   */
  private dockFeed(conn: ServerConnection): () => void {
    let taken: unknown = null;
    return () => {
      const dock = conn.dock;
      const now = this.deps.clock.now();
      if (!dock?.loaded) {
        if (taken === null) return;
        taken = null;
        this.dockInputs = NO_DOCK;
        this.router.update(this.inputs());
        syncFromDock(this.router, null, now);
        return;
      }
      if (dock.snapshot === taken) return;
      taken = dock.snapshot;
      const d = dock.snapshot;
      this.dockInputs = {
        activeOperationIds: d.active.map((c) => c.operationId),
        commander: d.lanes.includes("commander"),
      };
      this.router.update(this.inputs());
      syncFromDock(this.router, dockEntries(d), now);
    };
  }

  /**
   * Schedule reminders for operations the snapshot knows: staffing risks for
   * commanders, the others for members taking part. Each is taken once.
   */
  private scheduleFeed(conn: ServerConnection): () => void {
    const seen = new Set<string>();
    const text = (v: unknown) => (typeof v === "string" ? v : "");
    return () => {
      if (!conn.schedule?.loaded || !conn.ops.loaded) return;
      const self = conn.selfId();
      for (const r of conn.schedule.data.reminders) {
        const id = text(r.id);
        if (!id || seen.has(id)) continue;
        const op = conn.ops.operation(text(r.operationId));
        if (!op) continue;
        const kind = text(r.kind) || "reminder";
        const part = conn.ops.participation(op.id, self);
        const mine =
          kind === "staffingRisk"
            ? this.dockInputs.commander
            : part !== undefined && part.rsvp !== "no";
        if (!mine) continue;
        seen.add(id);
        const minutes = r.minutesBefore;
        this.router.ingest(
          reminderItem(
            {
              id,
              kind,
              operationId: op.id,
              operationName: op.name,
              minutesBefore: typeof minutes === "number" ? minutes : 0,
              scheduledAt: op.scheduledAt,
            },
            this.deps.clock.now(),
          ),
        );
      }
    };
  }

  /**
   * Automation notices and qualification reminders, each taken once: an item
   * the user dismissed does not come back while the connection lives.
   */
  private organisationFeed(conn: ServerConnection): () => void {
    const seen = new Set<string>();
    const text = (v: unknown) => (typeof v === "string" ? v : "");
    return () => {
      const now = this.deps.clock.now();
      for (const n of conn.automation?.notices ?? []) {
        if (seen.has(`automation:${n.executionId}`)) continue;
        seen.add(`automation:${n.executionId}`);
        this.router.ingest(automationItem(n, now));
      }
      for (const r of conn.training?.data.reminders ?? []) {
        const id = text(r.id);
        if (!id || seen.has(`training:${id}`)) continue;
        seen.add(`training:${id}`);
        this.router.ingest(
          trainingItem(
            {
              id,
              qualification:
                text(r.qualificationName) || text(r.qualificationId),
              expiresAt: text(r.expiresAt),
            },
            now,
          ),
        );
      }
    };
  }

  /**
   * Orders for the user, offered to the spoken queue when new or revised.
   * A new snapshot generation takes the revisions without speaking.
   */
  private ordersFeed(conn: ServerConnection): () => void {
    const known = new Map<string, number>();
    let generation = -1;
    const current = (): SpokenOrder[] =>
      conn.ops.loaded ? conn.ops.data.orders.map(spokenOrderOf) : [];
    this.orderValid = (id) => {
      const o = current().find((x) => x.id === id);
      return o !== undefined && isForUser(o, conn.selfId());
    };
    this.orderGone = (id) => known.has(id) && !this.orderValid(id);
    return () => {
      if (!conn.ops.loaded) return;
      const orders = current();
      if (generation !== conn.ops.generation) {
        generation = conn.ops.generation;
        known.clear();
        for (const o of orders) known.set(o.id, o.revision);
        return;
      }
      for (const o of orders) {
        const before = known.get(o.id);
        if (before !== undefined && o.revision <= before) continue;
        known.set(o.id, o.revision);
        if (this.settings.orderSpeech)
          this.spoken.offer(
            o,
            memberShown(
              conn.displayNameOf(o.issuerId),
              this.deps.translator.t("common.unknownMember"),
            ),
            conn.selfId(),
          );
      }
      this.spoken.prune();
    };
  }

  private onMessage(
    m: IncomingMessage,
    conn: ServerConnection,
    ctx: {
      activeChannelId(): string | null;
      channelName(id: string): string | null;
      selfName(): string;
    },
  ): void {
    const item = messageItem(
      {
        id: String(m.id),
        channelId: String(m.channelId),
        authorId: String(m.authorId),
        body: String(m.body ?? ""),
      },
      {
        selfId: conn.selfId(),
        selfName: ctx.selfName(),
        activeChannelId: ctx.activeChannelId(),
        focused: this.deps.focused(),
        channelName: ctx.channelName(String(m.channelId)),
        now: this.deps.clock.now(),
      },
    );
    if (item) this.router.ingest(item);
  }

  private async toast(item: NotificationItem<NotifyAction>): Promise<void> {
    const n = this.deps.notifications;
    if (!n) return;
    const t = this.deps.translator.t;
    const text = titleText(item.title, t);
    const mention = item.category === "mentions";
    const title = mention ? text.split("\n")[0] : t(`notify.kind.${item.kind}`);
    const body =
      mention && this.deps.streamer()
        ? t("streamer.maskedBody")
        : item.detail || text;
    try {
      this.permission ??= n
        .isPermissionGranted()
        .then(async (ok) => ok || (await n.requestPermission()) === "granted");
      if (!(await this.permission)) return;
      await n.send({ title, body });
    } catch {
      /* no notification service: the centre still lists the item */
    }
  }

  private sound(item: NotificationItem<NotifyAction>): void {
    const critical = item.kind === "critical";
    const mention = item.category === "mentions";
    const informational = mention && item.kind === "fyi";
    const inVoice = this.voice?.inVoice() ?? this.deps.inVoice?.() ?? false;
    if (informational && inVoice) return;
    const cue = mention || critical ? "mention" : "join";
    const name = critical ? "critical" : mention ? "mention" : "notification";
    if (
      !this.settings.soundEffects ||
      this.settings.disabledSounds.includes(name)
    )
      return;
    if (this.voice) this.voice.notificationSound(name, { informational });
    else this.deps.sound?.(cue, name, critical);
  }

  get open(): boolean {
    return this.centreOpen;
  }

  /** Whether the order a bar entry reads is no longer current. */
  entryGone(entry: QueueEntry): boolean {
    return this.orderGone(entry.orderId);
  }

  /** The bar's "Read aloud": an order no longer current is not read. */
  readAloud(entry: QueueEntry): string | null {
    if (this.entryGone(entry)) return this.deps.translator.t("spoken.gone");
    const refused = this.spoken.readTextNow(
      entry.key,
      entry.orderId,
      entry.text,
      { masterMuted: !this.soundsOn },
    );
    return refused && this.deps.translator.t(`spoken.refused.${refused}`);
  }

  get soundsOn(): boolean {
    return this.settings.soundEffects;
  }

  /** Changes whenever anything a view shows changes. */
  get revision(): number {
    return this.rev;
  }

  setOpen(open: boolean): void {
    if (this.centreOpen === open) return;
    this.centreOpen = open;
    this.tell();
  }

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  private tell(): void {
    this.rev++;
    this.changes.emit();
  }

  dispose(): void {
    this.offVoice?.();
    this.detach?.();
    this.deps.clock.clearInterval(this.sweepTimer as never);
    this.spoken.cancelAll("closed");
  }
}
