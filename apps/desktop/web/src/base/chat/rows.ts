import { dayKey, messageMillis } from "./time";

/** What the list needs of a message to lay it out. */
export interface ListedMessage {
  id: string;
  authorId: string;
  sentAt: string;
}

export type MessageRow<M extends ListedMessage> =
  | { kind: "day"; key: string; ms: number }
  | { kind: "new"; key: string }
  | { kind: "message"; key: string; message: M; grouped: boolean };

export interface RowOptions {
  grouping: boolean;
  searching: boolean;
  /** The newest message the user saw in this channel earlier in this run. */
  lastSeenId: string | null;
  selfId: string | null;
}

const GROUP_WINDOW_MS = 300_000;

// A message's time and day, read once per record: the rows are made again
// for every change of a channel holding thousands, and parsing each
// timestamp and finding its local day every time costs more than the change.
type Time = { ms: number; day: string | null; source: string };
const times = new WeakMap<object, Time>();
function timeOf(message: ListedMessage): Time {
  let time = times.get(message);
  if (!time || time.source !== message.sentAt) {
    const ms = messageMillis(message.sentAt);
    time = { ms, day: ms === 0 ? null : dayKey(ms), source: message.sentAt };
    times.set(message, time);
  }
  return time;
}

/**
 * Day dividers before the first message of each local day, the "New"
 * divider, and grouping of a message under the previous one by the same
 * author within five minutes of the same day with no divider between them.
 */
export function messageRows<M extends ListedMessage>(
  messages: readonly M[],
  o: RowOptions,
): MessageRow<M>[] {
  return new MessageRows<M>().of(messages, o).rows;
}

/** A list's rows, their keys, and the rows that are dividers, in order. */
export interface LaidRows<M extends ListedMessage> {
  rows: MessageRow<M>[];
  keys: string[];
  dividers: number[];
}

const sameOptions = (a: RowOptions, b: RowOptions) =>
  a.grouping === b.grouping &&
  a.searching === b.searching &&
  a.lastSeenId === b.lastSeenId &&
  a.selfId === b.selfId;

/**
 * The rows of one list as it changes. A busy channel holds many thousands of
 * messages and takes a few more every frame: a message's rows depend only on
 * it, the one before it and where the "New" divider is, so the rows of the
 * messages before the first one that changed are kept, and only the rest are
 * made again. Each answer is a new set of arrays; the row records kept are
 * the same objects.
 */
export class MessageRows<M extends ListedMessage> {
  private messages: readonly M[] = [];
  private options: RowOptions | null = null;
  private laid: LaidRows<M> = { rows: [], keys: [], dividers: [] };
  /** The first row of each message. */
  private starts: number[] = [];
  /** Where the last seen message and the "New" divider's message are (-1: none). */
  private seenAt = -1;
  private unseenAt = -1;

  of(messages: readonly M[], o: RowOptions): LaidRows<M> {
    const before = this.messages;
    let kept = 0;
    if (this.options !== null && sameOptions(this.options, o)) {
      const shorter = Math.min(before.length, messages.length);
      while (kept < shorter && before[kept] === messages[kept]) kept++;
      if (kept === messages.length && kept === before.length) return this.laid;
    }
    const unseenBefore = kept === 0 ? -1 : this.unseenAt;
    this.findUnseen(messages, o, kept);
    // The divider's message moved: its rows and those after it change too.
    const from =
      unseenBefore === this.unseenAt
        ? kept
        : Math.min(
            kept,
            ...[unseenBefore, this.unseenAt].filter((at) => at >= 0),
          );
    this.build(messages, o, from);
    return this.laid;
  }

  /** The "New" divider's message: the first by someone else after the last one seen. */
  private findUnseen(messages: readonly M[], o: RowOptions, kept: number) {
    if (o.searching || o.lastSeenId === null) {
      this.seenAt = this.unseenAt = -1;
      return;
    }
    let from: number;
    // Both found among the messages kept: they stay where they were; the
    // last seen one kept, only the messages after those are looked through.
    if (this.seenAt >= 0 && this.seenAt < kept) {
      if (this.unseenAt >= 0 && this.unseenAt < kept) return;
      from = kept;
    } else {
      this.seenAt = messages.findIndex((m) => m.id === o.lastSeenId);
      from = this.seenAt + 1;
    }
    this.unseenAt = -1;
    if (this.seenAt < 0) return;
    for (let i = from; i < messages.length; i++)
      if (messages[i]!.authorId !== o.selfId) {
        this.unseenAt = i;
        return;
      }
  }

  private build(messages: readonly M[], o: RowOptions, from: number) {
    // The first row of message `from`, the rows before it kept.
    const cut =
      from < this.starts.length ? this.starts[from]! : this.laid.rows.length;
    // The rows made here go on the end of those kept in one copy: a copy
    // of thousands that then grows copies them once more.
    const rows: MessageRow<M>[] = [];
    const keys: string[] = [];
    const starts: number[] = [];
    const dividers = this.laid.dividers.filter((row) => row < cut);
    const unseen = this.unseenAt;
    const add = (row: MessageRow<M>) => {
      if (row.kind !== "message") dividers.push(cut + rows.length);
      rows.push(row);
      keys.push(row.key);
    };
    type Placed = { message: M; ms: number; day: string | null };
    let previous: Placed | null = null;
    if (from > 0) {
      const last = messages[from - 1]!;
      previous = { message: last, ...timeOf(last) };
    }
    for (let i = from; i < messages.length; i++) {
      const message = messages[i]!;
      const { ms, day } = timeOf(message);
      starts.push(cut + rows.length);
      let divided = false;
      if (!o.searching && day !== null && day !== previous?.day) {
        add({ kind: "day", key: `day:${day}:${message.id}`, ms });
        divided = true;
      }
      if (i === unseen) {
        add({ kind: "new", key: "new" });
        divided = true;
      }
      const gap = previous ? ms - previous.ms : -1;
      const grouped =
        o.grouping &&
        !o.searching &&
        !divided &&
        previous !== null &&
        previous.message.authorId === message.authorId &&
        previous.day === day &&
        gap >= 0 &&
        gap <= GROUP_WINDOW_MS;
      add({ kind: "message", key: message.id, message, grouped });
      previous = { message, ms, day };
    }
    const joined = <T>(kept: T[], length: number, made: T[]) =>
      (kept.length === length ? kept : kept.slice(0, length)).concat(made);
    this.messages = messages;
    this.options = { ...o };
    this.starts = joined(this.starts, from, starts);
    this.laid = {
      rows: joined(this.laid.rows, cut, rows),
      keys: joined(this.laid.keys, cut, keys),
      dividers,
    };
  }
}
