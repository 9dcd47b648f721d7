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

/** Where the "New" divider goes: the first message by someone else after the last one seen. */
function firstUnseen<M extends ListedMessage>(
  messages: readonly M[],
  o: RowOptions,
): string | null {
  if (o.searching || o.lastSeenId === null) return null;
  const seen = messages.findIndex((m) => m.id === o.lastSeenId);
  if (seen < 0) return null;
  return (
    messages.slice(seen + 1).find((m) => m.authorId !== o.selfId)?.id ?? null
  );
}

/**
 * Day dividers before the first message of each local day, the "New"
 * divider, and grouping of a message under the previous one by the same
 * author within five minutes of the same day with no divider between them.
 */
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

export function messageRows<M extends ListedMessage>(
  messages: readonly M[],
  o: RowOptions,
): MessageRow<M>[] {
  const rows: MessageRow<M>[] = [];
  const unseen = firstUnseen(messages, o);
  type Placed = { message: M; ms: number; day: string | null };
  let previous = null as Placed | null;
  for (const message of messages) {
    const { ms, day } = timeOf(message);
    let divided = false;
    if (!o.searching && day !== null && day !== previous?.day) {
      rows.push({ kind: "day", key: `day:${day}:${message.id}`, ms });
      divided = true;
    }
    if (message.id === unseen) {
      rows.push({ kind: "new", key: "new" });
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
    rows.push({ kind: "message", key: message.id, message, grouped });
    previous = { message, ms, day };
  }
  return rows;
}
