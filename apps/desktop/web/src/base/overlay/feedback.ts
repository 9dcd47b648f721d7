/**
 * What the overlay shows after a quick-action press: the current attempt with
 * its expiry, results matched to attempts by ticket, and a short history so a
 * late answer still lands on the press it belongs to.
 */
export type AttemptState =
  | "sending"
  | "success"
  | "rejected"
  | "stale"
  | "unauthorized"
  | "conflict"
  | "refused"
  | "offline"
  | "unknown";

export interface QuickActionAttempt {
  seq: number;
  ticket: string;
  actionId: string;
  labelAtDispatch: string;
  startedAt: number;
  state: AttemptState;
  message: string;
  /** Epoch ms; null while sending (a sending attempt does not expire by itself). */
  expiresAt: number | null;
}

export type NewAttempt = Pick<
  QuickActionAttempt,
  "ticket" | "actionId" | "labelAtDispatch" | "state" | "message"
>;

export type ResolveOutcome = "applied" | "duplicate" | "stale" | "unknown";

export const TERMINAL_MS = 2500;
export const REFUSAL_MS = 4000;
export const SENDING_TIMEOUT_MS = 10000;
export const UNKNOWN_MS = 6000;
export const HISTORY_LIMIT = 20;

export class QuickActionFeedback {
  private current: QuickActionAttempt | null = null;
  private history: QuickActionAttempt[] = [];
  private seq = 0;
  late = 0;
  unknown = 0;
  duplicates = 0;

  constructor(private readonly now: () => number) {}

  begin(attempt: NewAttempt): QuickActionAttempt {
    this.seq += 1;
    const startedAt = this.now();
    const next: QuickActionAttempt = {
      ...attempt,
      seq: this.seq,
      startedAt,
      expiresAt:
        attempt.state === "sending"
          ? null
          : startedAt +
            (attempt.state === "refused" ? REFUSAL_MS : TERMINAL_MS),
    };
    if (this.current) this.remember(this.current);
    this.current = next;
    return next;
  }

  resolve(
    ticket: string,
    result: { state: AttemptState; message?: string },
  ): ResolveOutcome {
    const message = result.message ?? "";
    if (ticket === "") return this.count("unknown");
    if (this.current?.ticket === ticket) {
      if (this.current.state === result.state) return this.count("duplicate");
      this.current = {
        ...this.current,
        state: result.state,
        message,
        expiresAt: this.now() + TERMINAL_MS,
      };
      return "applied";
    }
    const at = [...this.history]
      .reverse()
      .findIndex((a) => a.ticket === ticket);
    if (at < 0) return this.count("unknown");
    const index = this.history.length - 1 - at;
    const old = this.history[index];
    if (old.state === result.state) return this.count("duplicate");
    const updated = {
      ...old,
      state: result.state,
      message,
      expiresAt: this.now() + TERMINAL_MS,
    };
    this.history[index] = updated;
    if (!this.current && updated.seq === this.seq) {
      this.history.splice(index, 1);
      this.current = updated;
      return "applied";
    }
    return this.count("stale");
  }

  /** The attempt to show now, after time-outs and expiry. */
  visible(): QuickActionAttempt | null {
    const c = this.current;
    if (!c) return null;
    const now = this.now();
    if (c.state === "sending" && now - c.startedAt > SENDING_TIMEOUT_MS) {
      this.current = {
        ...c,
        state: "unknown",
        message: "",
        expiresAt: now + UNKNOWN_MS,
      };
      return this.current;
    }
    if (c.expiresAt !== null && now >= c.expiresAt) {
      this.remember(c);
      this.current = null;
      return null;
    }
    return c;
  }

  recent(): readonly QuickActionAttempt[] {
    return this.history;
  }

  private remember(a: QuickActionAttempt): void {
    this.history = this.history.filter((h) => h.seq !== a.seq);
    this.history.push(a);
    if (this.history.length > HISTORY_LIMIT)
      this.history.splice(0, this.history.length - HISTORY_LIMIT);
  }

  private count(kind: "unknown" | "duplicate" | "stale"): ResolveOutcome {
    if (kind === "unknown") this.unknown += 1;
    else if (kind === "duplicate") this.duplicates += 1;
    else this.late += 1;
    return kind;
  }
}
