/** Chat messages written while the connection was not online, sent when it opens. */

export const OUTBOX_LIMIT = 200;

export interface OutboxOp {
  channelId: string;
  body: string;
  replyToId: string | null;
  attachments: unknown[];
  /** The connection's session epoch when the message was written. */
  session: number;
  /** Sent with "message.send" so that a resend after a drop posts the message once. */
  idempotencyKey: string;
}

export interface OutboxEntry {
  id: string;
  op: OutboxOp;
}

export class Outbox {
  private entries: OutboxEntry[] = [];

  add(entry: OutboxEntry): void {
    if (!entry.id || this.entries.some((e) => e.id === entry.id)) return;
    this.entries.push(entry);
    while (this.entries.length > OUTBOX_LIMIT) this.entries.shift();
  }

  list(): OutboxEntry[] {
    return this.entries.map((e) => ({ id: e.id, op: { ...e.op } }));
  }

  remove(id: string): void {
    this.entries = this.entries.filter((e) => e.id !== id);
  }

  clear(): void {
    this.entries = [];
  }

  get size(): number {
    return this.entries.length;
  }
}

/** "obx_" + the time in base 36 + "_" + 6 random base-36 characters. */
export function outboxId(now: number, random: () => number): string {
  const tail = (random().toString(36).slice(2) + "000000").slice(0, 6);
  return `obx_${now.toString(36)}_${tail}`;
}
