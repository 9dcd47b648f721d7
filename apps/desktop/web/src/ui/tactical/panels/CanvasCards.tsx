/**
 * What sits on the canvas about the mission: the active alerts (top right),
 * the status strip and the execution card of the route in focus (bottom
 * left). The strip only reads; the card's buttons are the route's own
 * execution actions, so they gate and behave as in the menus.
 */
import { tacticalActions } from "../../../base/tactical/actions";
import type { TacticalAuthority } from "../../../base/tactical/authority";
import type { TacticalRoute } from "../../../base/tactical/model";
import {
  ROUTE_STATUS_COLORS,
  activeAlerts,
  alertLook,
  completedWaypoints,
  currentWaypointText,
  phaseLabel,
  routeEtaSeconds,
  routeOwner,
  statusStrip,
  ticking,
} from "../../../base/tactical/mission/rules";
import {
  routeFinished,
  tPlus,
  waypointsOf,
} from "../../../base/tactical/screen";
import { type PanelProps, useNow } from "./shared";

export function AlertStack({ tactical, snapshot }: PanelProps) {
  const alerts = activeAlerts(snapshot);
  if (alerts.length === 0) return null;
  return (
    <ul className="cv-tac-alerts" aria-label="Alerts" data-testid="tac-alerts">
      {alerts.map((a) => {
        const look = alertLook(String(a.category));
        return (
          <li
            key={a.id}
            className="cv-tac-alert"
            style={{ borderColor: look.color }}
            data-testid="tac-alert"
          >
            <span aria-hidden style={{ color: look.color }}>
              {look.icon}
            </span>
            <strong>{String(a.category)}</strong>
            <span>{String(a.message ?? "")}</span>
            <button
              type="button"
              className="cv-button cv-button-ghost"
              aria-label="Clear alert"
              title="Clear alert"
              onClick={() =>
                void tactical.send("updateAlert", {
                  boardId: snapshot.boardId,
                  id: a.id,
                  status: "cleared",
                })
              }
            >
              ✓
            </button>
          </li>
        );
      })}
    </ul>
  );
}

export function StatusStrip({ snapshot, clock }: PanelProps) {
  const now = useNow(clock, 250, ticking(snapshot));
  const rows = statusStrip(snapshot, now);
  if (rows.length === 0) return null;
  return (
    <dl
      className="cv-tac-strip"
      title={phaseLabel(snapshot.board.phase)}
      data-testid="tac-strip"
    >
      {rows.map((r) => (
        <div key={r.label}>
          <dt>{r.label}</dt>
          <dd className={r.tone ? `cv-tone-${r.tone}` : undefined}>
            {r.value}
          </dd>
        </div>
      ))}
    </dl>
  );
}

const CARD_ACTIONS: [string, string][] = [
  ["route.advanceWaypoint", "✓ Reached"],
  ["route.hold", "⏸ Hold"],
  ["route.resume", "▶ Resume"],
  ["route.skipWaypoint", "▷"],
  ["route.rollBackWaypoint", "↩"],
  ["route.abort", "✕ Abort"],
];

export function RouteCard({
  tactical,
  snapshot,
  route,
  authority,
  selectedUnitIds,
}: PanelProps & {
  route: TacticalRoute;
  authority: TacticalAuthority | null;
  selectedUnitIds: string[];
}) {
  const wps = waypointsOf(route);
  const finished = routeFinished(route.status);
  const done = completedWaypoints(wps);
  const ctx = {
    boardId: snapshot.boardId,
    snapshot,
    targets: [{ kind: "route" as const, id: route.id }],
    selectedUnitIds,
    canEdit: true,
    authority,
    connection: tactical,
    ui: {},
  };
  const applicable = new Map(
    tacticalActions()
      .applicable(ctx)
      .map((a) => [a.action.id, a]),
  );
  return (
    <section
      className="cv-tac-route-card"
      aria-label="Route execution"
      data-testid="tac-route-card"
    >
      <header>
        <strong>
          {routeOwner(snapshot, route)} · {route.kind}
        </strong>{" "}
        <span style={{ color: ROUTE_STATUS_COLORS[route.status] }}>
          {route.status}
        </span>
      </header>
      <p>
        {currentWaypointText(wps, finished)} · {done}/{wps.length} wp
        {!finished && wps.length >= 2 && (
          <span title="ETA at default speed">
            {" "}
            · ETA {tPlus(routeEtaSeconds(wps))}
          </span>
        )}
      </p>
      <progress
        className="cv-tac-progress"
        aria-label="Route progress"
        max={Math.max(1, wps.length)}
        value={done}
      />
      <div className="cv-tac-inline">
        {CARD_ACTIONS.map(([id, text]) => {
          const a = applicable.get(id);
          if (!a) return null;
          return (
            <button
              key={id}
              type="button"
              className="cv-button cv-button-ghost cv-tac-tool"
              disabled={!a.enabled}
              title={a.enabled ? a.action.label : a.disabledReason}
              aria-label={a.action.label}
              onClick={() => void a.action.execute(ctx)}
            >
              {text}
            </button>
          );
        })}
      </div>
    </section>
  );
}
