/** Keeps the microphone off while the server's roster does not back the call. */

export type Release = "restore" | "lift" | "hold";

export class MicGate {
  private blocks = new Map<string, { channel: string | null; held: boolean }>();
  private counter = 0;
  private channel: string | null = null;
  lastRequest = false;

  constructor(
    /** Turns the microphone on or off in the room. */
    private readonly setMic: (on: boolean) => void,
    private readonly currentChannel: () => string | null,
  ) {}

  get blocked(): boolean {
    return this.blocks.size > 0;
  }

  /** The media begin in a channel: blocks of other channels no longer apply. */
  beginMedia(channel: string): void {
    this.channel = channel;
    for (const [name, b] of this.blocks)
      if (b.channel !== null && b.channel !== channel) this.blocks.delete(name);
  }

  /** A mic request is granted only while nothing blocks it. */
  request(on: boolean): boolean {
    this.lastRequest = on;
    return on && !this.blocked;
  }

  joinMuted(wanted: boolean): boolean {
    return wanted || this.blocked;
  }

  block(name: string, channel: string | null): void {
    this.blocks.set(name, { channel, held: false });
    this.setMic(false);
  }

  unblock(name: string): void {
    if (!this.blocks.delete(name)) return;
    this.restore(this.channel);
  }

  has(name: string): boolean {
    return this.blocks.has(name);
  }

  /** Turns the mic off around a switch of calls; the answer settles how it comes back. */
  suspendMic(): (how: Release) => void {
    const name = `switch-${++this.counter}`;
    const channel = this.currentChannel();
    this.block(name, channel);
    let done = false;
    return (how) => {
      if (done) return;
      done = true;
      const b = this.blocks.get(name);
      if (!b) return;
      if (how === "hold") {
        b.held = true;
        return;
      }
      this.blocks.delete(name);
      if (how === "restore") this.restore(channel);
    };
  }

  /** The user did something: blocks held over a failed switch go. */
  personActed(): void {
    for (const [name, b] of this.blocks) if (b.held) this.blocks.delete(name);
  }

  private restore(channel: string | null) {
    if (this.currentChannel() === channel && this.lastRequest && !this.blocked)
      this.setMic(true);
  }
}

export type GuardAnswer = "none" | "block" | "lift" | "end";

/**
 * Follows the media channel against the server's fresh roster: armed once
 * the user is listed, it ends the media when the listing goes away, or only
 * blocks the mic while a join is still unsettled.
 */
export class CallMembershipGuard {
  private armedIn: string | null = null;
  private socket = -1;
  private account = "";

  check(input: {
    channel: string | null;
    /** null: not known (not fresh, or offline). */
    listed: boolean | null;
    online: boolean;
    joinUnsettled: boolean;
    socket: number;
    account: string;
  }): GuardAnswer {
    if (input.socket !== this.socket || input.account !== this.account) {
      this.socket = input.socket;
      this.account = input.account;
      this.armedIn = null;
    }
    if (input.channel === null) {
      this.armedIn = null;
      return "none";
    }
    if (this.armedIn !== null && this.armedIn !== input.channel)
      this.armedIn = null;
    if (input.listed === null) return input.online ? "none" : "lift";
    if (input.listed) {
      this.armedIn = input.channel;
      return "lift";
    }
    if (this.armedIn === null) return "none";
    return input.joinUnsettled ? "block" : "end";
  }
}
