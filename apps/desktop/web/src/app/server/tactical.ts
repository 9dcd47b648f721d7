/**
 * The tactical boards of each connection: joined to the connection when it
 * is built, and found again from it by the screens that show boards. Fetched
 * with the connection's code, so the first screen carries none of it.
 */
import type { ServerConnection } from "../../base/connection/connection";
import type { Timers } from "../../base/server/envelope";
import { attachTactical } from "../../base/tactical/attach";
import type { TacticalStore } from "../../base/tactical/store";

const stores = new WeakMap<ServerConnection, TacticalStore>();

export function joinTactical(
  connection: ServerConnection,
  timers: Timers,
  now: () => number,
): void {
  stores.set(connection, attachTactical(connection, timers, now));
}

export const tacticalOf = (connection: ServerConnection) =>
  stores.get(connection) ?? null;
