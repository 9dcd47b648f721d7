/**
 * A channel's messages in order: by the instant they were sent, then by id.
 * A busy channel holds many thousands of messages and takes a new one many
 * times a second, so a message is put at its place by binary search, and each
 * message's time is read from its text only once.
 */
import { timestampMillis } from "../time";

export interface Ordered {
  id: string;
  sentAt: string;
}

/** Each message object's instant, read on first use. */
const instants = new WeakMap<Ordered, number>();

export function instantOf(message: Ordered): number {
  let at = instants.get(message);
  if (at === undefined) {
    at = timestampMillis(message.sentAt);
    instants.set(message, at);
  }
  return at;
}

export function compareMessages(a: Ordered, b: Ordered): number {
  return (
    instantOf(a) - instantOf(b) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0)
  );
}

/** The index after every message that orders before or with `message`. */
function placeOf(list: readonly Ordered[], message: Ordered): number {
  let low = 0;
  let high = list.length;
  // New messages nearly always come last: that case needs no search.
  if (high === 0 || compareMessages(list[high - 1], message) <= 0) return high;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if (compareMessages(list[mid], message) <= 0) low = mid + 1;
    else high = mid;
  }
  return low;
}

/**
 * A new list with `message` in it: it replaces the message with its id, or
 * goes in at its place. `known` says whether a message with that id may be
 * held already; when it is false no search for the id is made.
 */
export function placeMessage<M extends Ordered>(
  list: readonly M[],
  message: M,
  known: boolean,
): M[] {
  // Each path copies the list once, at its final length: a large channel's
  // cost per message is that one copy.
  if (known) {
    const at = list.findIndex((m) => m.id === message.id);
    if (at >= 0) {
      if (instantOf(list[at]) === instantOf(message))
        return list.with(at, message);
      // A changed time moves the message: out of its old place, into its new.
      const next = list.toSpliced(at, 1);
      next.splice(placeOf(next, message), 0, message);
      return next;
    }
  }
  return list.toSpliced(placeOf(list, message), 0, message);
}
