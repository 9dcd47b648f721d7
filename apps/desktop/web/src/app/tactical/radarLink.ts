/**
 * The Radar tab's view of a connection: positions through the connection's
 * client, sharing and reports through the page's one position reporter, and
 * adapters through the page's telemetry registry, so the operations page and
 * the board share one reporter.
 */
import { isObject } from "../../base/records";
import type { ServerConnection } from "../../base/connection/connection";
import { FollowStore } from "../../base/tactical/radar/followStore";
import type { RadarLink } from "../../base/tactical/radar/link";
import { positionReporter, positionsLink, telemetry } from "../ops/field";
import { tacticalOf } from "../server/tactical";

// Bindings and the calibration outlive a re-render of the section, not the
// connection: a new connection starts without them.
const followStores = new WeakMap<ServerConnection, FollowStore>();
const followOf = (connection: ServerConnection) => {
  let store = followStores.get(connection);
  if (!store) {
    store = new FollowStore();
    followStores.set(connection, store);
  }
  return store;
};

export function radarLinkOf(
  connection: ServerConnection,
  p: { nameOf(id: string): string; now(): number; openOperations(): void },
): RadarLink {
  const ops = connection.ops;
  return {
    subscribe: (listener) => {
      const stops = [
        connection.subscribe(listener),
        positionReporter.subscribe(listener),
        telemetry.subscribe(listener),
      ];
      return () => stops.forEach((stop) => stop());
    },
    now: p.now,
    selfId: () => connection.selfId(),
    online: () => connection.state === "online",
    operations: () => {
      const self = connection.selfId();
      const mine = new Set(
        ops.data.participations
          .filter((x) => x.accountId === self)
          .map((x) => x.operationId),
      );
      return ops.data.operations.map((o) => ({
        id: o.id,
        name: o.name,
        status: o.status,
        tacticalBoardId: o.tacticalBoardId,
        mine: mine.has(o.id) || o.commanderId === self,
      }));
    },
    units: (operationId) =>
      ops.data.units
        .filter((u) => u.operationId === operationId)
        .map((u) => ({ id: u.id, name: u.name })),
    nameOf: p.nameOf,
    rosterMembers: (operationId, unitId) =>
      ops.data.participations
        .filter((x) => x.operationId === operationId && x.unitId === unitId)
        .map((x) => x.accountId),
    crew: (operationId) =>
      ops.data.eventAssets
        .filter((a) => a.operationId === operationId)
        .flatMap((a) =>
          (a.crew ?? []).map((c) => ({
            assetId: a.id,
            assetLabel: a.label,
            station: c.station,
            accountId: c.accountId,
          })),
        ),
    setUnitRoster: async (boardId, unitId, rosterUnitId) => {
      const tactical = tacticalOf(connection);
      if (!tactical) throw new Error("no board connection");
      await tactical.send("setUnitRoster", {
        boardId,
        id: unitId,
        rosterUnitId,
      });
    },
    view: (operationId) => {
      const positions = connection.positions;
      const status = positions.statuses.get(operationId);
      return {
        rows: positions.rows.get(operationId) ?? [],
        offsetMs: positions.offsets.get(operationId) ?? 0,
        status: isObject(status)
          ? {
              enabled: status.enabled === true,
              paused: status.paused === true,
              scope:
                typeof status.scope === "string" ? status.scope : "operation",
            }
          : null,
        error: positions.failures.get(operationId) ?? null,
      };
    },
    list: async (operationId) => {
      await connection.positions.list(operationId);
      const status = connection.positions.statuses.get(operationId);
      if (isObject(status))
        positionReporter.applyStatus({ operationId, ...status });
    },
    use: (operationId) => {
      positionReporter.attach(positionsLink(connection));
      positionReporter.bind(operationId);
      telemetry.hubForOperation(operationId, (patch) =>
        ops.write("ops.participation.set", patch),
      );
    },
    reporter: positionReporter,
    addAdapter: (adapter) => telemetry.addAdapter(adapter),
    removeAdapter: (id) => telemetry.removeAdapter(id),
    reportManual: (position) =>
      telemetry.current()?.reportManual({ position }) ?? Promise.resolve(),
    openOperations: p.openOperations,
    follow: followOf(connection),
  };
}
