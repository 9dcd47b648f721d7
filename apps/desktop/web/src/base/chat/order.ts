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
 * Puts `message` into `list`, in place: it replaces the message with its id,
 * or goes in at its place. `known` says whether a message with that id may be
 * held already; when it is false no search for the id is made. The list is
 * changed where it lies, so a channel of many thousands takes a message
 * without a copy: copying it on every message cost milliseconds.
 */
export function insertMessage<M extends Ordered>(
  list: M[],
  message: M,
  known: boolean,
): void {
  if (known) {
    // Edits and reactions are mostly of recent messages: looked for from the end.
    const at = list.findLastIndex((m) => m.id === message.id);
    if (at >= 0) {
      if (instantOf(list[at]) === instantOf(message)) {
        list[at] = message;
        return;
      }
      // A changed time moves the message: out of its old place, into its new.
      list.splice(at, 1);
    }
  }
  const at = placeOf(list, message);
  if (at === list.length) list.push(message);
  else list.splice(at, 0, message);
}
