/**
 * Keeps voice usable while the app's link to the server is lost: the room
 * stays up, the bar offers mute and leave, and once the link is back the
 * roster is brought in line with what the user wants.
 */
import type { Clock, TimerId } from "../env";
import type { VoiceConnection, VoiceSession } from "./session";
import { Signal } from "../store";

export interface LinkControllerDeps {
  connection: VoiceConnection;
  session: VoiceSession;
  clock: Clock;
  voiceMode(): string;
}

export interface LinkView {
  /** The channel whose roster link was lost; the bar shows while set. */
  lostFor: string | null;
  resyncing: boolean;
  muted: boolean;
}

export const rejoinDelay = (n: number) => Math.min(1000 * 2 ** n, 15_000);

export class VoiceLinkController {
  muted = false;
  lostFor: string | null = null;
  resyncing = false;
  inFlight = false;
  rejoined = false;
  sentMuted = false;
  generation = 0;
  episode = 0;
  private seqAtLoss = 0;
  private retryTimer: TimerId | null = null;
  private retries = 0;
  private readonly changes = new Signal();
  private view: LinkView = { lostFor: null, resyncing: false, muted: false };
  private stops: (() => void)[] = [];

  constructor(private readonly deps: LinkControllerDeps) {
    this.stops.push(deps.connection.subscribe(() => this.update()));
    this.stops.push(deps.connection.onCallMembership(() => this.update()));
    this.stops.push(deps.session.subscribe(() => this.update()));
  }

  subscribe = (listener: () => void): (() => void) =>
    this.changes.subscribe(listener);

  getView = (): LinkView => this.view;

  private emit() {
    const next = {
      lostFor: this.lostFor,
      resyncing: this.resyncing,
      muted: this.muted,
    };
    if (
      next.lostFor === this.view.lostFor &&
      next.resyncing === this.view.resyncing &&
      next.muted === this.view.muted
    )
      return;
    this.view = next;
    this.changes.emit();
  }

  private selfMuted(channel: string): boolean | null {
    const self = this.deps.connection.selfId();
    const p = this.deps.connection
      .callParticipants(channel)
      .find((x) => x.userId === self);
    return p ? !!p.muted : null;
  }

  update(): void {
    const conn = this.deps.connection;
    const session = this.deps.session;
    const channel = session.view.mediaChannel;
    const state = conn.state;
    if (state === "offline" || state === "error") {
      if (channel) void session.leaveMedia();
      this.endEpisode();
      return this.emit();
    }
    if (state === "reconnecting" || state === "connecting") {
      // Only a room that is up (or on its way) is worth keeping.
      const inUse =
        session.view.mediaState === "connected" ||
        session.view.mediaState === "reconnecting" ||
        session.view.mediaState === "connecting";
      if (channel && inUse && this.lostFor === null) {
        this.lostFor = channel;
        this.seqAtLoss = conn.callSnapshotSeq;
        this.episode += 1;
        this.inFlight = this.rejoined = this.sentMuted = false;
        this.retries = 0;
      }
      this.resyncing = false;
      return this.emit();
    }
    // Online.
    if (this.lostFor === null) {
      if (channel) {
        const rosterMuted = this.selfMuted(channel);
        if (rosterMuted !== null) this.muted = rosterMuted;
      }
      return this.emit();
    }
    if (channel !== this.lostFor) {
      // The media moved on (left, or another channel): nothing to restore.
      this.endEpisode();
      return this.emit();
    }
    this.resyncing = true;
    if (conn.callSnapshotSeq > this.seqAtLoss) {
      const rosterMuted = this.selfMuted(channel);
      if (rosterMuted !== null) {
        if (rosterMuted === this.muted) this.endEpisode();
        else if (!this.sentMuted) {
          this.sentMuted = true;
          conn.setCallMuted(channel, this.muted);
        }
      } else if (!this.inFlight && !this.rejoined && this.retryTimer === null)
        this.rejoin(channel);
    }
    this.emit();
  }

  private rejoin(channel: string) {
    const episode = this.episode;
    this.inFlight = true;
    void this.deps.connection.joinCallOutcome(channel).then((outcome) => {
      this.inFlight = false;
      if (
        episode !== this.episode ||
        this.deps.session.view.mediaChannel !== channel
      ) {
        this.update();
        return;
      }
      if (outcome === "joined") {
        this.rejoined = true;
        this.sentMuted = true;
        this.deps.connection.setCallMuted(channel, this.muted);
      } else if (outcome === "refused") {
        this.endEpisode();
        void this.deps.session.leaveMedia();
      } else {
        this.retryTimer = this.deps.clock.setTimeout(() => {
          this.retryTimer = null;
          this.update();
        }, rejoinDelay(this.retries++));
      }
      this.update();
    });
  }

  private endEpisode() {
    this.lostFor = null;
    this.resyncing = false;
    this.inFlight = false;
    if (this.retryTimer !== null) this.deps.clock.clearTimeout(this.retryTimer);
    this.retryTimer = null;
  }

  /** The bar's mute button: the wish and the microphone change at once. */
  setMuted(muted: boolean): void {
    this.muted = muted;
    const channel = this.lostFor ?? this.deps.session.view.mediaChannel;
    this.deps.session.setMicEnabled(this.deps.voiceMode() === "open" && !muted);
    if (channel && this.deps.connection.state === "online") {
      this.sentMuted = true;
      this.deps.connection.setCallMuted(channel, muted);
    }
    this.emit();
  }

  /** The bar's "Leave voice". */
  leave(): void {
    const channel = this.lostFor ?? this.deps.session.view.mediaChannel;
    if (channel) this.deps.connection.leaveCall(channel);
    this.endEpisode();
    void this.deps.session.leaveMedia();
    this.emit();
  }

  dispose(): void {
    for (const stop of this.stops) stop();
    this.endEpisode();
  }
}
