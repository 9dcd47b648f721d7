/**
 * The assigned voice net of a checked-in participant during a live or
 * staging operation: whether to offer a muted join, join by itself, or do
 * nothing, and the muted joins themselves with their short retries while
 * the server has not yet admitted the user to the net.
 */
import type { Clock, TimerId } from "../env";
import type { Release } from "../voice/gate";
import type { CommsGroup, Operation, OpsSnapshot } from "../ops/snapshot";
import { Signal } from "../store";

export type CommsAction = "none" | "connect" | "prompt";

export interface CommsDecision {
  action: CommsAction;
  group: CommsGroup | null;
  operation: Operation | null;
  joinMuted: true;
  reason: string;
  awaiting?: "connect" | "prompt";
}

export interface DecisionInput {
  snapshot: OpsSnapshot | null;
  selfId: string;
  clientAllowsAutoJoin: boolean;
  inCallChannelId: string | null;
  dismissed: ReadonlySet<string>;
  managesOperations: boolean;
}

const none = (
  reason: string,
  group: CommsGroup | null = null,
  operation: Operation | null = null,
): CommsDecision => ({
  action: "none",
  group,
  operation,
  joinMuted: true,
  reason,
});

export const OFFLINE_DECISION = none("offline");

export function decideAssignedComms(d: DecisionInput): CommsDecision {
  if (!d.selfId || !d.snapshot) return none("no assignment");
  const s = d.snapshot;
  const candidates = s.operations
    .filter((o) => o.status === "live" || o.status === "staging")
    .sort((a, b) => Number(b.status === "live") - Number(a.status === "live"));
  let operation: Operation | null = null;
  let unitId = "";
  for (const o of candidates) {
    const p = s.participations.find(
      (x) => x.operationId === o.id && x.accountId === d.selfId,
    );
    if (!p || !p.checkedInAt || p.rsvp === "no") continue;
    operation = o;
    unitId = p.unitId;
    break;
  }
  if (!operation) return none("no assignment");
  const nets = s.commsGroups.filter(
    (g) =>
      g.operationId === operation.id &&
      g.channelKind === "voice" &&
      g.channelId,
  );
  const group =
    (unitId && nets.find((g) => g.kind === "unit" && g.unitId === unitId)) ||
    nets.find((g) => g.memberIds.includes(d.selfId)) ||
    nets.find((g) => g.openToAll) ||
    null;
  if (!group) return none("no voice net assigned yet", null, operation);
  if (d.inCallChannelId === group.channelId)
    return none("already connected", group, operation);
  const policy =
    (group.autoJoin ?? "").trim() ||
    (operation.autoJoin ?? "").trim() ||
    "prompt";
  if (policy === "off") return none("operation policy: off", group, operation);
  if (d.dismissed.has(group.channelId))
    return none("dismissed", group, operation);
  let action: CommsAction;
  let reason: string;
  if (policy === "connect" && d.clientAllowsAutoJoin && !d.inCallChannelId) {
    action = "connect";
    reason = "policy connect + client consent";
  } else if (policy === "connect" && d.inCallChannelId) {
    action = "prompt";
    reason = "already in another call — never yanked";
  } else {
    action = "prompt";
    reason =
      policy === "connect"
        ? "client preference is off"
        : "operation policy: prompt";
  }
  const admitted =
    group.memberIds.includes(d.selfId) ||
    operation.commanderId === d.selfId ||
    group.openToAll ||
    d.managesOperations;
  if (!admitted)
    return {
      ...none("waiting for the net's membership", group, operation),
      awaiting: action,
    };
  return { action, group, operation, joinMuted: true, reason };
}

export const MAX_RETRIES = 3;
export const RETRY_DELAYS = [500, 1000, 1500] as const;
export const RETRY_WINDOW_MS = 5000;
export const NOT_READY_AFTER_MS = 5000;
export const RETRYABLE = {
  code: 403,
  message: "not a member of this comms net",
};

export const retryDelay = (retry: number): number =>
  RETRY_DELAYS[Math.min(retry, RETRY_DELAYS.length - 1)]!;

export interface JoinResult {
  ok: boolean;
  code?: number | null;
  message?: string;
}

/** The server's side of a join: the call roster. */
export interface CommsLink {
  joinCallResult(channelId: string): Promise<JoinResult>;
  leaveCall(channelId: string): void;
  setCallMuted(channelId: string, muted: boolean): void;
  /** The user's own mute state last sent for that call, if any. */
  lastSelfMuted?(channelId: string): boolean | undefined;
}

/** What the comms need of the voice layer. */
export interface CommsVoice {
  join(roomId: string, options: { muted: boolean }): Promise<void> | void;
  leave(): void;
  setMuted(muted: boolean): void;
  /** Keeps an open microphone muted in the channel until the user unmutes. */
  hold?(channelId: string, on: boolean): void;
  /** The call the media is in, or null. */
  room?(): string | null;
  /**
   * Keeps the microphone closed while the media moves between calls; the
   * answer says whether it opens again, stays shut, or goes back as it was.
   */
  suspendMic?(): ((how: Release) => void) | null;
  /** Tells of every join the user starts elsewhere (the voice strip). */
  onUserJoin?(listener: (channelId: string) => void): () => void;
}

export interface CommsStatus {
  channelId: string;
  room: string;
  kind: "failed" | "notReady";
  reason: string;
}

export interface CommsState {
  decision: CommsDecision;
  last: { channelId: string; room: string } | null;
  status: CommsStatus | null;
  /** Nets whose open microphone stays muted after a muted join. */
  holds: ReadonlySet<string>;
}

export interface CommsInput extends DecisionInput {
  online: boolean;
  /** Changes whenever the connection or the account changes. */
  context: string;
}

/**
 * The hook's state without React: feed it every change with `update`, and
 * it decides, joins, retries and reports through `getState`.
 */
export class AssignedComms {
  private input: CommsInput | null = null;
  private state: CommsState = {
    decision: OFFLINE_DECISION,
    last: null,
    status: null,
    holds: new Set(),
  };
  private readonly dismissed = new Set<string>();
  private readonly autoJoined = new Set<string>();
  private readonly changes = new Signal();
  private attempt = 0;
  private retryTimer: TimerId | null = null;
  private notReadyTimer: { channelId: string; id: TimerId } | null = null;
  private interrupted: string | null = null;
  private running: string | null = null;
  private choice = 0;
  private chosen: string | null = null;

  constructor(
    private readonly link: CommsLink,
    private readonly voice: CommsVoice,
    private readonly clock: Clock,
  ) {}

  getState = (): CommsState => this.state;

  subscribe = (listener: () => void): (() => void) =>
    this.changes.subscribe(listener);

  private set(patch: Partial<CommsState>): void {
    this.state = { ...this.state, ...patch };
    this.changes.emit();
  }

  private decide(): CommsDecision {
    const i = this.input;
    if (!i || !i.online) return OFFLINE_DECISION;
    return decideAssignedComms({ ...i, dismissed: this.dismissed });
  }

  update(input: CommsInput): void {
    const before = this.input;
    if (before && before.context !== input.context) this.cancel();
    this.input = input;
    const decision = this.decide();
    const channelId = decision.group?.channelId ?? null;
    // A running attempt whose net stopped being the target ends here.
    if (this.running && this.running !== channelId) {
      if (!input.online) this.interrupted = this.running;
      this.cancel();
    }
    let status = this.state.status;
    if (
      status &&
      (status.channelId !== channelId ||
        input.inCallChannelId === status.channelId ||
        decision.reason === "dismissed" ||
        (status.kind === "notReady" && !decision.awaiting))
    )
      status = null;
    if (
      input.online &&
      this.interrupted &&
      decision.action === "connect" &&
      channelId === this.interrupted
    ) {
      status = {
        channelId,
        room: decision.group!.name,
        kind: "failed",
        reason: "interrupted",
      };
      this.autoJoined.add(channelId);
      this.interrupted = null;
    }
    this.watchAwaiting(decision);
    const old = this.state.decision;
    const same =
      old.action === decision.action &&
      old.reason === decision.reason &&
      old.awaiting === decision.awaiting &&
      old.group?.id === decision.group?.id &&
      old.group?.name === decision.group?.name &&
      old.operation?.id === decision.operation?.id &&
      old.operation?.name === decision.operation?.name;
    if (!same || status !== this.state.status)
      this.set({ decision: same ? old : decision, status });
    if (
      decision.action === "connect" &&
      channelId &&
      !this.autoJoined.has(channelId) &&
      this.running !== channelId
    ) {
      this.autoJoined.add(channelId);
      this.startAuto(channelId, decision.group!.name);
    }
  }

  private watchAwaiting(decision: CommsDecision): void {
    const channelId = decision.group?.channelId ?? null;
    if (decision.awaiting && channelId) {
      if (this.notReadyTimer?.channelId === channelId) return;
      this.clearNotReady();
      const room = decision.group!.name;
      this.notReadyTimer = {
        channelId,
        id: this.clock.setTimeout(() => {
          this.notReadyTimer = null;
          this.set({
            status: {
              channelId,
              room,
              kind: "notReady",
              reason: "membership not confirmed",
            },
          });
        }, NOT_READY_AFTER_MS),
      };
    } else this.clearNotReady();
  }

  private clearNotReady(): void {
    if (this.notReadyTimer) this.clock.clearTimeout(this.notReadyTimer.id);
    this.notReadyTimer = null;
  }

  /** Ends any automatic attempt. */
  cancel(): void {
    this.attempt += 1;
    this.running = null;
    if (this.retryTimer !== null) this.clock.clearTimeout(this.retryTimer);
    this.retryTimer = null;
  }

  private admits(channelId: string): boolean {
    const d = this.decide();
    return (
      (d.action === "connect" && d.group?.channelId === channelId) ||
      this.input?.inCallChannelId === channelId
    );
  }

  private hold(channelId: string, on: boolean): void {
    this.voice.hold?.(channelId, on);
    const holds = new Set(this.state.holds);
    if (on) holds.add(channelId);
    else holds.delete(channelId);
    this.set({ holds });
  }

  private startAuto(channelId: string, room: string): void {
    this.cancel();
    const attempt = this.attempt;
    const context = this.input!.context;
    const firstAt = this.clock.now();
    this.running = channelId;
    const run = async (retry: number): Promise<void> => {
      this.retryTimer = null;
      if (attempt !== this.attempt) return;
      if (this.input?.context !== context || !this.admits(channelId)) {
        this.running = null;
        return; // unauthorized: the situation changed under the attempt
      }
      this.hold(channelId, true);
      const result = await this.link.joinCallResult(channelId);
      const stale = attempt !== this.attempt || this.input?.context !== context;
      if (stale) {
        if (result.ok && this.chosen !== channelId) this.undo(channelId);
        return;
      }
      if (result.ok) {
        this.running = null;
        this.set({ last: { channelId, room }, status: null });
        this.joinMedia(channelId);
        return;
      }
      this.hold(channelId, false);
      const retryable =
        result.code === RETRYABLE.code && result.message === RETRYABLE.message;
      const delay = retryDelay(retry);
      if (
        retryable &&
        retry < MAX_RETRIES &&
        this.admits(channelId) &&
        this.clock.now() + delay - firstAt <= RETRY_WINDOW_MS
      ) {
        this.retryTimer = this.clock.setTimeout(
          () => void run(retry + 1),
          delay,
        );
        return;
      }
      this.running = null;
      this.set({
        status: {
          channelId,
          room,
          kind: "failed",
          reason: result.message || "refused",
        },
      });
    };
    void run(0);
  }

  /**
   * The user's own join (the bar's button, or a call chosen elsewhere):
   * always muted. Moving out of another call keeps the microphone shut
   * until the answer is in.
   */
  async join(channelId: string, room: string): Promise<boolean> {
    const choice = this.userChose(channelId);
    const current = this.voice.room?.() ?? null;
    const release =
      current !== null && current !== channelId
        ? (this.voice.suspendMic?.() ?? null)
        : null;
    this.hold(channelId, true);
    const result = await this.link.joinCallResult(channelId);
    if (result.ok) release?.("lift");
    else release?.(result.code == null ? "hold" : "restore");
    if (choice !== this.choice) {
      // A newer choice overtook this one: the server must not keep us here.
      if (result.ok && this.chosen !== channelId) this.undo(channelId);
      return false;
    }
    if (!result.ok) {
      this.hold(channelId, false);
      this.set({
        status: { channelId, room, kind: "failed", reason: "refused" },
      });
      return false;
    }
    this.set({ last: { channelId, room }, status: null });
    this.joinMedia(channelId);
    return true;
  }

  /**
   * The user chose a call by hand (here or elsewhere): no automatic attempt
   * goes on, an older choice still waiting is undone when it lands, and an
   * automatic join landing late for this net is kept. Returns the choice.
   */
  userChose(channelId: string): number {
    this.cancel();
    this.chosen = channelId;
    // The user's own join is not a muted one: its net no longer holds the mic.
    if (this.state.holds.has(channelId)) this.hold(channelId, false);
    return ++this.choice;
  }

  /**
   * A join that came back after the situation moved on: go back to the call
   * the user chose, else to the call the media is in, else just leave; the
   * user's own mute there is sent again, since a fresh join resets it.
   */
  private undo(channelId: string): void {
    this.hold(channelId, false);
    const media = this.voice.room?.() ?? null;
    const back =
      this.chosen && this.chosen !== channelId
        ? this.chosen
        : media && media !== channelId
          ? media
          : null;
    if (!back) {
      this.link.leaveCall(channelId);
      return;
    }
    const muted = this.link.lastSelfMuted?.(back);
    void this.link.joinCallResult(back).then((r) => {
      if (r.ok && muted !== undefined) this.link.setCallMuted(back, muted);
    });
  }

  /**
   * The media follow the server's call, always muted; how long the room
   * takes to come up, or whether it can, is the voice layer's to show.
   */
  private joinMedia(channelId: string): void {
    try {
      void Promise.resolve(this.voice.join(channelId, { muted: true })).catch(
        () => {},
      );
    } catch {
      /* the voice layer reports its own failures */
    }
  }

  /** "Not now": hidden until the page reloads. */
  dismiss(channelId: string): void {
    if (this.running === channelId) this.cancel();
    this.dismissed.add(channelId);
    if (this.input) this.update(this.input);
    this.set({ status: null });
  }

  clearLast(): void {
    this.set({ last: null });
  }

  /** The user unmuted: no net holds the microphone any more. */
  userUnmuted(): void {
    if (this.state.holds.size > 0) this.set({ holds: new Set() });
  }

  dispose(): void {
    this.cancel();
    this.clearNotReady();
    this.changes.dispose();
  }
}
