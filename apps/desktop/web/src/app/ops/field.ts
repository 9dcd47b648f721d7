import { RequestOutbox } from "../../base/orders/outbox";
import type { ServerConnection } from "../../base/server/connection";

/**
 * Request outboxes live as long as their connection: leaving and reopening
 * the operations page keeps the unconfirmed requests, a new connection
 * starts empty.
 */
const outboxes = new WeakMap<ServerConnection, RequestOutbox>();

export function outboxOf(connection: ServerConnection): RequestOutbox {
  let outbox = outboxes.get(connection);
  if (!outbox) {
    outbox = new RequestOutbox();
    outboxes.set(connection, outbox);
  }
  return outbox;
}
