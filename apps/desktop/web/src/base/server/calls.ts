/**
 * Who is in which voice call. Besides the lists the server pushes, it tracks
 * which lists were refreshed on the current socket (a stale list must not
 * decide whether the user is still in a call), the joins whose answer or
 * listing is still outstanding, and the user's own mute state per channel.
 */
import { parseParticipant } from "../parse/calls";
import { isObject, objects } from "../records";
import { Signal } from "../store";
import type { ConnectionState, SessionCore } from "./core";
import { type EventHandlers, type RequestHooks, StateStore } from "./domain";
import { toOpsError } from "./errors";
import type { NamesStore } from "./names";

type Obj = Record<string, unknown>;

export interface CallParticipant {
  userId: string;
  muted?: boolean;
  [key: string]: unknown;
}

export interface CallsState {
  callByChannel: ReadonlyMap<string, CallParticipant[]>;
  /** How many call snapshots arrived. */
  callSnapshotSeq: number;
  /** Rises each time the link comes online. */
  callSocket: number;
}

interface UnsettledJoin {
  channelId: string;
  answered: boolean;
  listedAfterAnswer: boolean;
  callerDone: boolean;
  failed: boolean;
}

export type JoinResult =
  { ok: true } | { ok: false; code: number | null; message: string };

export class CallsStore extends StateStore<CallsState> {
  /** Call membership may have changed: lists, joins or the link. */
  readonly membership = new Signal();
  /** The server moves the user's call to another voice room. */
  readonly voiceMigrate = new Signal<string>();
  private fresh = { snapshot: false, channels: new Set<string>() };
  private readonly joins = new Map<number, UnsettledJoin>();
  private joinCounter = 0;
  private readonly selfMuted = new Map<string, boolean>();
  private linkState: ConnectionState;
  private leftOverChecked = false;
  private readonly stopLeftOverWatch: () => void;

  constructor(
    private readonly core: SessionCore,
    private readonly names: NamesStore,
    /** The hooks its changes go through: the connection's, or ones that tell only its own views. */
    hooks: RequestHooks = core.hooks,
  ) {
    super(
      { callByChannel: new Map(), callSnapshotSeq: 0, callSocket: 0 },
      hooks,
    );
    this.linkState = core.state;
    core.link.subscribe(() => this.onLink(core.state));
    this.stopLeftOverWatch = core.changes.subscribe(() => this.checkLeftOver());
  }

  private onLink(state: ConnectionState): void {
    if (state === this.linkState) return;
    this.linkState = state;
    if (state === "online") {
      this.replace({ ...this.state, callSocket: this.state.callSocket + 1 });
      this.fresh = { snapshot: false, channels: new Set() };
      this.joins.clear();
    }
    this.membership.emit();
  }

  readonly events: EventHandlers = {
    channelDeleted: (p) => {
      const id = p.channelId;
      if (typeof id !== "string" || !this.state.callByChannel.has(id)) return;
      const next = new Map(this.state.callByChannel);
      next.delete(id);
      this.fresh.channels.add(id);
      this.replace({ ...this.state, callByChannel: next });
      this.membership.emit();
      this.notify();
    },
    call: (p) => {
      if (typeof p.channelId !== "string") return;
      const participants = this.participantsOf(p.participants);
      this.replace({
        ...this.state,
        callByChannel: new Map(this.state.callByChannel).set(
          p.channelId,
          participants,
        ),
      });
      this.fresh.channels.add(p.channelId);
      this.noteSelfMute(participants, p.channelId);
      this.noteListed(p.channelId);
      this.membership.emit();
      this.notify();
    },
    callSnapshot: (p) => {
      const next = new Map<string, CallParticipant[]>();
      for (const room of objects(p.rooms)) {
        if (typeof room.channelId !== "string") continue;
        next.set(room.channelId, this.participantsOf(room.participants));
      }
      this.replace({
        ...this.state,
        callByChannel: next,
        callSnapshotSeq: this.state.callSnapshotSeq + 1,
      });
      this.fresh.snapshot = true;
      for (const [channelId, participants] of next) {
        this.noteSelfMute(participants, channelId);
        this.noteListed(channelId);
      }
      this.membership.emit();
      this.notify();
      this.checkLeftOver();
      this.names.resolveUsers(
        [...next.values()].flat().map((participant) => participant.userId),
      );
    },
    voiceMigrate: (p) => {
      if (typeof p.channelId === "string") this.voiceMigrate.emit(p.channelId);
    },
  };

  private participantsOf(v: unknown): CallParticipant[] {
    return this.core.readList("call participant", v, parseParticipant);
  }

  requestCallJoin(channelId: string): Promise<unknown> {
    const id = ++this.joinCounter;
    const socket = this.state.callSocket;
    const join: UnsettledJoin = {
      channelId,
      answered: false,
      listedAfterAnswer: false,
      callerDone: false,
      failed: false,
    };
    this.joins.set(id, join);
    const settle = () => {
      join.answered = true;
      this.core.defer(() => {
        if (this.state.callSocket !== socket || !this.joins.has(id)) return;
        join.callerDone = true;
        if (join.listedAfterAnswer) {
          this.joins.delete(id);
          this.membership.emit();
        }
      });
    };
    return this.core.request("call.join", { channelId }).then(
      (result) => {
        settle();
        return result;
      },
      (error) => {
        join.answered = true;
        join.failed = true;
        this.joins.delete(id);
        this.membership.emit();
        throw error;
      },
    );
  }

  private noteListed(channelId: string): void {
    if (!this.inCall(channelId)) return;
    for (const [id, join] of this.joins) {
      if (join.channelId !== channelId || !join.answered) continue;
      join.listedAfterAnswer = true;
      if (join.callerDone) this.joins.delete(id);
    }
  }

  private noteSelfMute(participants: CallParticipant[], channelId: string) {
    const self = participants.find((p) => p.userId === this.core.selfId());
    if (self && typeof self.muted === "boolean")
      this.selfMuted.set(channelId, self.muted);
  }

  async joinCall(channelId: string): Promise<boolean> {
    return (await this.joinCallOutcome(channelId)) === "joined";
  }

  async joinCallOutcome(
    channelId: string,
  ): Promise<"joined" | "refused" | "failed"> {
    const result = await this.joinCallResult(channelId);
    if (result.ok) return "joined";
    return result.code === 400 || result.code === 403 || result.code === 404
      ? "refused"
      : "failed";
  }

  async joinCallResult(channelId: string): Promise<JoinResult> {
    if (!this.core.isOnline())
      return { ok: false, code: null, message: "offline" };
    try {
      await this.requestCallJoin(channelId);
      return { ok: true };
    } catch (error) {
      const failure = toOpsError(error);
      return {
        ok: false,
        code: typeof failure.code === "number" ? failure.code : null,
        message: failure.message,
      };
    }
  }

  /**
   * A page starts in no call, so a first roster that lists the user before
   * this page asked to join anything lists a call left over from a run that
   * closed or crashed mid-call. That call is left, and not shown as the
   * user's, so nobody waits for a member who is not there. The roster may
   * come before the account is known; the check waits for both.
   */
  private checkLeftOver(): void {
    if (this.leftOverChecked || this.state.callSnapshotSeq === 0) return;
    const self = this.core.selfId();
    if (this.joinCounter === 0 && !self) return;
    this.leftOverChecked = true;
    this.stopLeftOverWatch();
    if (this.joinCounter > 0) return;
    let rooms: Map<string, CallParticipant[]> | null = null;
    for (const [channelId, participants] of this.state.callByChannel) {
      if (!participants.some((p) => p.userId === self)) continue;
      rooms ??= new Map(this.state.callByChannel);
      rooms.set(
        channelId,
        participants.filter((p) => p.userId !== self),
      );
      this.leaveCall(channelId);
    }
    if (!rooms) return;
    this.replace({ ...this.state, callByChannel: rooms });
    this.membership.emit();
    this.notify();
  }

  leaveCall(channelId: string): void {
    this.core.quiet("call.leave", { channelId });
  }

  setCallMuted(channelId: string, muted: boolean): void {
    this.selfMuted.set(channelId, muted);
    this.core.quiet("call.setMuted", { channelId, muted });
  }

  setCallScreenSharing(channelId: string, sharing: boolean): void {
    this.core.quiet("call.setScreenSharing", { channelId, sharing });
  }

  callParticipants(channelId: string): CallParticipant[] {
    return this.state.callByChannel.get(channelId) ?? [];
  }

  inCall(channelId: string): boolean {
    const self = this.core.selfId();
    return this.callParticipants(channelId).some((p) => p.userId === self);
  }

  callListedFresh(channelId: string): boolean | null {
    if (!this.core.isOnline()) return null;
    if (!this.fresh.snapshot && !this.fresh.channels.has(channelId))
      return null;
    return this.inCall(channelId);
  }

  callJoinPending(): boolean {
    return this.joins.size > 0;
  }

  lastSelfMuted(channelId: string): boolean | undefined {
    return this.selfMuted.get(channelId);
  }

  async requestVoiceToken(
    channelId: string,
  ): Promise<Obj | "unconfigured" | null> {
    if (!this.core.isOnline()) return null;
    const timers = this.core.timers;
    let timer: unknown = null;
    try {
      const answer = await Promise.race([
        this.core.request("voice.token", { channelId }),
        new Promise((_, reject) => {
          timer = timers.setTimeout(
            () => reject(new Error("voice.token timed out")),
            10_000,
          );
        }),
      ]);
      return isObject(answer) ? answer : null;
    } catch (error) {
      return toOpsError(error).code === 501 ? "unconfigured" : null;
    } finally {
      if (timer !== null) timers.clearTimeout(timer);
    }
  }

  override dispose(): void {
    super.dispose();
    this.membership.dispose();
    this.voiceMigrate.dispose();
  }
}
