/**
 * Raising a support request safely: a request whose answer never came back
 * stays as an unconfirmed entry with its idempotency key, so a retry sends
 * the same key and the server creates the request at most once.
 */
import { isRetriable, newIdempotencyKey } from "../server/errors";
import { Signal } from "../store";

export interface RequestOutboxEntry {
  accountId: string;
  operationId: string;
  kind: string;
  priority: string;
  note: string;
  key: string;
  /** When first tried, in milliseconds. */
  at: number;
}

export interface RaiseInput {
  accountId: string;
  operationId: string;
  kind: string;
  priority: string;
  note: string;
}

export type RaiseResult =
  | { outcome: "created"; answer: unknown }
  | { outcome: "unconfirmed" }
  | { outcome: "failed"; error: unknown }
  /** An unconfirmed entry of the same kind holds a different request. */
  | { outcome: "differs" }
  | { outcome: "skipped" };

const sameRequest = (a: RaiseInput, b: RaiseInput) =>
  a.accountId === b.accountId &&
  a.operationId === b.operationId &&
  a.kind === b.kind;

export class RequestOutbox {
  private entries: RequestOutboxEntry[] = [];
  private readonly changes = new Signal();

  constructor(
    private readonly now: () => number = Date.now,
    private readonly random: () => number = Math.random,
  ) {}

  list(): readonly RequestOutboxEntry[] {
    return this.entries;
  }

  /** The unconfirmed entries one account holds in one operation. */
  pendingFor(operationId: string, accountId: string): RequestOutboxEntry[] {
    return this.entries.filter(
      (e) => e.operationId === operationId && e.accountId === accountId,
    );
  }

  dismiss(key: string): void {
    this.entries = this.entries.filter((e) => e.key !== key);
    this.notify();
  }

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  private notify(): void {
    this.changes.emit();
  }

  /**
   * Raises a request through `send` (which gets the outgoing parameters).
   * A same request still unconfirmed is replayed with its own key, note and
   * priority when the new one asks for nothing different.
   */
  async raise(
    input: RaiseInput,
    send: (params: Record<string, unknown>) => Promise<unknown>,
  ): Promise<RaiseResult> {
    if (!input.accountId) return { outcome: "skipped" };
    const existing = this.entries.find((e) => sameRequest(e, input));
    let key: string;
    let note = input.note;
    let priority = input.priority;
    if (existing) {
      const same =
        (input.note === "" || input.note === existing.note) &&
        input.priority === existing.priority;
      if (!same) return { outcome: "differs" };
      key = existing.key;
      note = existing.note;
      priority = existing.priority;
    } else {
      key = newIdempotencyKey("ops.request.create", this.now(), this.random);
    }
    const params = {
      operationId: input.operationId,
      kind: input.kind,
      priority,
      note,
      source: "app",
      idempotencyKey: key,
    };
    const firstTry = this.entries.find((e) => e.key === key)?.at ?? this.now();
    const drop = () => {
      this.entries = this.entries.filter(
        (e) => e.key !== key && !sameRequest(e, input),
      );
    };
    try {
      const answer = await send(params);
      drop();
      this.notify();
      return { outcome: "created", answer };
    } catch (error) {
      drop();
      if (isRetriable(error)) {
        this.entries = [
          ...this.entries,
          { ...input, priority, note, key, at: firstTry },
        ];
        this.notify();
        return { outcome: "unconfirmed" };
      }
      this.notify();
      return { outcome: "failed", error };
    }
  }
}
