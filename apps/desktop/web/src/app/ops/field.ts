import { RequestOutbox } from "../../base/orders/outbox";
import type { ServerConnection } from "../../base/connection/connection";
import { PositionReporter } from "../../base/telemetry/position";
import { HubRegistry } from "../../base/telemetry/registry";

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

/** The page's one position reporter and telemetry registry. */
export const positionReporter = new PositionReporter();
export const telemetry = new HubRegistry(positionReporter);

/** The reporter's server calls over a connection. */
export const positionsLink = (connection: ServerConnection) => ({
  share: (params: Record<string, unknown>) =>
    connection.ops.call("position.share.set", params),
  report: (params: Record<string, unknown>) =>
    connection.ops.call("position.report", params),
});
