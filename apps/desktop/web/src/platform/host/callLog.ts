/** One host call made while a log was open. */
export interface LoggedCall {
  command: string;
  args: Record<string, unknown>;
  /** Whether the host had answered (or refused) by the time the log closed. */
  settled: boolean;
  ok: boolean;
  answer?: unknown;
}

/**
 * The host calls a page makes from its start until its first screen is
 * drawn, with the answers that were in by then: what that screen can have
 * been drawn from.
 */
export class CallLog {
  private readonly calls: LoggedCall[] = [];
  private open = true;

  note(
    command: string,
    args: Record<string, unknown>,
    answer: Promise<unknown>,
  ): void {
    if (!this.open) return;
    const call: LoggedCall = { command, args, settled: false, ok: false };
    this.calls.push(call);
    // Attached before the caller's own handlers, so an answer the caller
    // has taken in is always marked settled here first.
    answer.then(
      (value) => {
        if (!this.open) return;
        call.settled = true;
        call.ok = true;
        call.answer = value;
      },
      () => {
        if (this.open) call.settled = true;
      },
    );
  }

  /** How many calls were logged so far. */
  count(): number {
    return this.calls.length;
  }

  /** Stops logging and gives what was logged. */
  close(): LoggedCall[] {
    this.open = false;
    return this.calls;
  }
}
