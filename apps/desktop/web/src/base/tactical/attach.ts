/**
 * Joins a tactical store to a server connection: its requests go out on the
 * connection's session, the session routes it the tactical event types,
 * every copy and the caller's authority on it are read again when a session
 * opens, and that authority is dropped while the link is down. Its changes tell only its own
 * subscribers.
 */
import type { ServerConnection } from "../connection/connection";
import type { Timers } from "../server/envelope";
import { TacticalStore } from "./store";

export function attachTactical(
  connection: ServerConnection,
  timers: Timers,
  now: () => number,
): TacticalStore {
  const store = new TacticalStore({
    request: (method, params) => connection.client.request(method, params),
    isOnline: () => connection.state === "online",
    selfId: () => connection.selfId(),
    timers,
    now,
  });
  let state = connection.state;
  connection.core.add({ events: store.events });
  // A resumed session opens no fresh session's work, yet the boards may have
  // missed events while the link was down: resync on every return online.
  // The link tells each change of its state as it happens; the connection's
  // own listeners hear once per batch of events, which a drop and a quick
  // return can fit in whole.
  connection.core.link.subscribe(() => {
    const previous = state;
    state = connection.state;
    if (state === "online" && previous !== "online") store.open();
    else if (state !== "online" && previous === "online") store.offline();
  });
  return store;
}
