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
  routeStyle,
  tPlus,
  waypointsOf,
} from "../../../base/tactical/screen";
import { type PanelProps, routeStatus, useNow } from "./shared";
import { useI18n } from "../../context";
import { actionText } from "../menus/labels";

export function AlertStack({ tactical, snapshot, canEdit = true }: PanelProps) {
  const { t } = useI18n();
  const alerts = activeAlerts(snapshot);
  if (alerts.length === 0) return null;
  return (
    <ul
      className="cv-tac-alerts"
      aria-label={t("tac.strip.alerts")}
      data-testid="tac-alerts"
    >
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
            <strong>{alertCategory(t, String(a.category))}</strong>
            <span>{String(a.message ?? "")}</span>
            <button
              type="button"
              className="cv-button cv-button-ghost"
              aria-label={t("tac.alert.clear")}
              title={
                canEdit ? t("tac.alert.clear") : t("tactical.reason.readOnly")
              }
              disabled={!canEdit}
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
  const { t } = useI18n();
  const now = useNow(clock, 250, ticking(snapshot));
  const rows = statusStrip(snapshot, now, t);
  if (rows.length === 0) return null;
  return (
    <dl
      className="cv-tac-strip"
      title={phaseLabel(t, snapshot.board.phase)}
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

/** Each action with its sign and, where the card has room, its word. */
const CARD_ACTIONS: [string, string, string | null][] = [
  ["route.advanceWaypoint", "✓", "tac.card.reached"],
  ["route.hold", "⏸", "tac.card.hold"],
  ["route.resume", "▶", "tac.resume"],
  ["route.skipWaypoint", "▷", null],
  ["route.rollBackWaypoint", "↩", null],
  ["route.abort", "✕", "tac.card.abort"],
];

/** The three categories by name; another the server sends reads as sent. */
const alertCategory = (t: (key: string) => string, category: string) =>
  ["info", "warning", "critical"].includes(category)
    ? t(`tac.alert.${category}`)
    : category;

export function RouteCard({
  tactical,
  snapshot,
  route,
  authority,
  selectedUnitIds,
  canEdit = true,
}: PanelProps & {
  route: TacticalRoute;
  authority: TacticalAuthority | null;
  selectedUnitIds: string[];
}) {
  const { t } = useI18n();
  const wps = waypointsOf(route);
  const finished = routeFinished(route.status);
  const done = completedWaypoints(wps);
  const ctx = {
    boardId: snapshot.boardId,
    snapshot,
    targets: [{ kind: "route" as const, id: route.id }],
    selectedUnitIds,
    canEdit,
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
      aria-label={t("tac.card")}
      data-testid="tac-route-card"
    >
      <header>
        <strong>
          {routeOwner(snapshot, route, t)} ·{" "}
          {t(`tactical.kind.${routeStyle(route.kind).kind}`)}
        </strong>{" "}
        <span style={{ color: ROUTE_STATUS_COLORS[route.status] }}>
          {routeStatus(t, route.status)}
        </span>
      </header>
      <p>
        {t("tac.card.progress", {
          current: currentWaypointText(wps, finished, t),
          done,
          n: wps.length,
        })}
        {!finished && wps.length >= 2 && (
          <span title={t("tac.card.eta.title")}>
            {" "}
            · {t("tac.card.eta", { eta: tPlus(routeEtaSeconds(wps)) })}
          </span>
        )}
      </p>
      <progress
        className="cv-tac-progress"
        aria-label={t("tac.card.progressBar")}
        max={Math.max(1, wps.length)}
        value={done}
      />
      <div className="cv-tac-inline">
        {CARD_ACTIONS.map(([id, sign, word]) => {
          const a = applicable.get(id);
          if (!a) return null;
          return (
            <button
              key={id}
              type="button"
              className="cv-button cv-button-ghost cv-tac-tool"
              disabled={!a.enabled}
              title={a.enabled ? actionText(t, a.action) : a.disabledReason}
              aria-label={actionText(t, a.action)}
              onClick={() => void a.action.execute(ctx)}
            >
              {word ? `${sign} ${t(word)}` : sign}
            </button>
          );
        })}
      </div>
    </section>
  );
}
