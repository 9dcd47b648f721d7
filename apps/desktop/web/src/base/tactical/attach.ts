/**
 * Joins a tactical store to a server connection: its requests go out on the
 * connection's socket, its changes tell the connection's listeners, the
 * connection's routing hands it the tactical event types, and every copy is
 * reloaded when a session opens.
 */
import type { ServerConnection } from "../server/connection";
import type { Timers } from "../server/envelope";
import { TacticalStore } from "./store";

type Routes = Record<string, (payload: Record<string, unknown>) => void>;

export function attachTactical(
  connection: ServerConnection,
  timers: Timers,
  now: () => number,
): TacticalStore {
  const store = new TacticalStore({
    request: (method, params) => connection.client.request(method, params),
    isOnline: () => connection.state === "online",
    emit: () => connection.emit(),
    selfId: () => connection.selfId(),
    timers,
    now,
  });
  // The connection routes a pushed event by its type through one table;
  // the tactical types join that table.
  Object.assign(
    (connection as unknown as { events: Routes }).events,
    store.events,
  );
  let state = connection.state;
  connection.subscribe(() => {
    const previous = state;
    state = connection.state;
    if (state === "online" && previous !== "online") store.open();
  });
  return store;
}
