/**
 * The Orders, Wings and Routes tabs: the orders given, the wings units are
 * grouped into (and assigned to from the canvas selection), and every
 * route's progress with a shortcut to mark the next waypoint reached.
 */
import { useState } from "react";
import { tacticalActions } from "../../../base/tactical/actions";
import type { TacticalAuthority } from "../../../base/tactical/authority";
import {
  ROUTE_STATUS_COLORS,
  WING_COLORS,
  completedWaypoints,
  currentIndex,
  groupRoutes,
  routeOwner,
  wingReadiness,
} from "../../../base/tactical/mission/rules";
import {
  routeFinished,
  routeStyle,
  tPlus,
  waypointsOf,
} from "../../../base/tactical/screen";
import { Select } from "../../kit/Select";
import { type PanelProps, gateOf, routeStatus } from "./shared";
import { useI18n } from "../../context";
import { actionText } from "../menus/labels";

const ORDER_COLORS: Record<string, string> = {
  issued: "var(--cv-warning)",
  acked: "var(--cv-cyan)",
  done: "var(--cv-success)",
};

export function OrdersTab({ tactical, snapshot, allowed }: PanelProps) {
  const { t } = useI18n();
  const gate = gateOf(allowed, t)("tactical.order.issue");
  const [text, setText] = useState("");
  const boardId = snapshot.boardId;
  const issue = () => {
    if (!text.trim() || !allowed("tactical.order.issue")) return;
    void tactical.send("createOrder", { boardId, text: text.trim() });
    setText("");
  };
  return (
    <div className="cv-tac-tab" data-testid="tac-orders">
      <div className="cv-tac-form">
        <input
          className="cv-input cv-tac-grow"
          maxLength={200}
          placeholder={t("tac.order.new")}
          aria-label={t("tac.order.new")}
          value={text}
          {...gate}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && issue()}
        />
        <button
          type="button"
          className="cv-button cv-button-ghost"
          {...gate}
          disabled={!allowed("tactical.order.issue") || !text.trim()}
          onClick={issue}
        >
          {t("tac.order.issue")}
        </button>
      </div>
      {snapshot.orders.length === 0 ? (
        <p className="cv-muted">{t("tac.order.none")}</p>
      ) : (
        <ul className="cv-tac-list">
          {snapshot.orders.map((o) => (
            <li key={o.id} className="cv-tac-row-item" data-testid="tac-order">
              <span
                className="cv-tac-dot"
                aria-hidden
                style={{ background: ORDER_COLORS[String(o.status)] }}
              />
              <Select
                className="cv-tac-picker"
                aria-label={t("tac.statusOf", { label: String(o.text ?? "") })}
                value={String(o.status ?? "issued")}
                {...gate}
                onChange={(status) =>
                  void tactical.send("updateOrder", {
                    boardId,
                    id: o.id,
                    text: o.text,
                    status,
                  })
                }
                options={["issued", "acked", "done"].map((v) => ({
                  value: v,
                  label: t(`tac.order.status.${v}`),
                }))}
              />
              <span
                className={`cv-tac-grow${o.status === "done" ? " cv-tac-done" : ""}`}
              >
                {String(o.text ?? "")}
              </span>
              <button
                type="button"
                className="cv-button cv-button-ghost"
                aria-label={t("tac.deleteNamed", {
                  label: String(o.text ?? ""),
                })}
                {...gate}
                onClick={() =>
                  void tactical.send("removeOrder", { boardId, id: o.id })
                }
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function WingsTab({
  tactical,
  snapshot,
  allowed,
  selectedUnitIds,
  onWingRoute,
}: PanelProps & {
  selectedUnitIds: string[];
  onWingRoute(wingId: string): void;
}) {
  const { t } = useI18n();
  const gate = gateOf(allowed, t)("tactical.wing.manage");
  const may = allowed("tactical.wing.manage");
  const [name, setName] = useState("");
  const [color, setColor] = useState<string>(WING_COLORS[0]);
  const boardId = snapshot.boardId;
  const add = () => {
    if (!name.trim() || !may) return;
    void tactical.send("createWing", { boardId, name: name.trim(), color });
    setName("");
  };
  const n = selectedUnitIds.length;
  return (
    <div className="cv-tac-tab" data-testid="tac-wings">
      <div className="cv-tac-form">
        <input
          className="cv-input cv-tac-grow"
          maxLength={40}
          placeholder={t("tac.wing.new")}
          aria-label={t("tac.wing.new")}
          value={name}
          {...gate}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && add()}
        />
        <span
          role="radiogroup"
          aria-label={t("tac.wing.colour")}
          className="cv-tac-swatches"
        >
          {WING_COLORS.map((c) => (
            <button
              key={c}
              type="button"
              role="radio"
              aria-checked={c === color}
              aria-label={t("tac.colour", { colour: c })}
              className={`cv-tac-swatch${c === color ? " is-on" : ""}`}
              style={{ background: c }}
              {...gate}
              onClick={() => setColor(c)}
            />
          ))}
        </span>
        <button
          type="button"
          className="cv-button cv-button-ghost"
          {...gate}
          disabled={!may || !name.trim()}
          onClick={add}
        >
          {t("tac.add")}
        </button>
      </div>
      <p className="cv-muted">
        {n === 0 ? t("tac.wing.hint") : t("tac.wing.selected", { n })}
      </p>
      {snapshot.wings.length === 0 ? (
        <p className="cv-muted">{t("tac.wing.none")}</p>
      ) : (
        <ul className="cv-tac-list">
          {snapshot.wings.map((w) => {
            const r = wingReadiness(snapshot, w);
            const route = snapshot.routes.find((x) => x.wingId === w.id);
            const wps = route ? waypointsOf(route) : [];
            return (
              <li key={w.id} className="cv-tac-row-item" data-testid="tac-wing">
                <button
                  type="button"
                  className="cv-button cv-button-ghost cv-tac-grow cv-tac-wing"
                  {...gate}
                  disabled={!may || n === 0}
                  onClick={() => {
                    for (const unitId of selectedUnitIds)
                      void tactical.send("assignUnitWing", {
                        boardId,
                        wingId: w.id,
                        unitId,
                      });
                  }}
                >
                  <span
                    className="cv-tac-dot"
                    aria-hidden
                    style={{ background: w.color }}
                  />
                  {w.name}
                </button>
                <span
                  className={
                    r.members > 0 && r.ready === r.members
                      ? "cv-tone-success"
                      : "cv-tone-warning"
                  }
                >
                  {r.members === 0 ? "0" : `${r.ready}/${r.members} ✓`}
                </span>
                {route && (
                  <span className="cv-muted">
                    ⇢ {routeStatus(t, route.status)} · {completedWaypoints(wps)}
                    /{wps.length}
                  </span>
                )}
                <button
                  type="button"
                  className="cv-button cv-button-ghost"
                  aria-label={t("tac.wing.route", { name: w.name })}
                  title={t("tac.wing.route", { name: w.name })}
                  onClick={() => onWingRoute(w.id)}
                >
                  ⇢
                </button>
                <button
                  type="button"
                  className="cv-button cv-button-ghost"
                  aria-label={t("tac.deleteNamed", { label: w.name })}
                  {...gate}
                  onClick={() =>
                    void tactical.send("removeWing", { boardId, id: w.id })
                  }
                >
                  ×
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

export function RoutesTab({
  tactical,
  snapshot,
  authority,
  selectedRouteId,
  onSelectRoute,
  canEdit = true,
}: PanelProps & {
  authority: TacticalAuthority | null;
  selectedRouteId: string | null;
  onSelectRoute(id: string | null): void;
}) {
  const { t } = useI18n();
  if (snapshot.routes.length === 0)
    return (
      <p className="cv-muted" data-testid="tac-routes">
        {t("tac.route.none")}
      </p>
    );
  const groups = groupRoutes(snapshot, t);
  return (
    <div className="cv-tac-tab" data-testid="tac-routes">
      {groups.map((g) => (
        <section key={g.key} aria-label={g.name}>
          {groups.length > 1 && (
            <h4 className="cv-tac-group">
              {g.name} <span className="cv-muted">{g.items.length}</span>
            </h4>
          )}
          <ul className="cv-tac-list">
            {g.items.map((r) => {
              const wps = waypointsOf(r);
              const at = currentIndex(wps);
              const done = completedWaypoints(wps);
              const style = routeStyle(
                r.kind,
                typeof r.color === "string" ? r.color : "",
              );
              const current =
                at >= 0
                  ? `${wps[at].label || t("tac.route.wp", { n: at + 1 })}${wps[at].etaSeconds !== null ? ` · T+${tPlus(wps[at].etaSeconds!)}` : ""}`
                  : routeFinished(r.status)
                    ? "—"
                    : t("tac.route.notStarted");
              const ctx = {
                boardId: snapshot.boardId,
                snapshot,
                targets: [{ kind: "route" as const, id: r.id }],
                selectedUnitIds: [],
                canEdit,
                authority,
                connection: tactical,
                ui: {},
              };
              const reached = ["moving", "engaged", "holding"].includes(
                r.status,
              )
                ? tacticalActions()
                    .applicable(ctx)
                    .find((a) => a.action.id === "route.advanceWaypoint")
                : undefined;
              return (
                <li
                  key={r.id}
                  className="cv-tac-row-item"
                  data-testid="tac-route"
                >
                  <button
                    type="button"
                    className={`cv-button cv-button-ghost cv-tac-grow cv-tac-wing${selectedRouteId === r.id ? " is-on" : ""}`}
                    aria-pressed={selectedRouteId === r.id}
                    onClick={() =>
                      onSelectRoute(selectedRouteId === r.id ? null : r.id)
                    }
                  >
                    <span
                      className="cv-tac-dot"
                      aria-hidden
                      style={{ background: style.color }}
                    />
                    {routeOwner(snapshot, r, t)} ·{" "}
                    {t(`tactical.kind.${style.kind}`)}
                  </button>
                  <span className="cv-muted">{current}</span>
                  <span style={{ color: ROUTE_STATUS_COLORS[r.status] }}>
                    {routeStatus(t, r.status)}
                  </span>
                  <span
                    className={
                      done === wps.length && wps.length > 0
                        ? "cv-tone-success"
                        : undefined
                    }
                  >
                    {done}/{wps.length}
                  </span>
                  {reached && (
                    <button
                      type="button"
                      className="cv-button cv-button-ghost"
                      aria-label={actionText(t, reached.action)}
                      title={
                        reached.enabled
                          ? actionText(t, reached.action)
                          : reached.disabledReason
                      }
                      disabled={!reached.enabled}
                      onClick={() => void reached.action.execute(ctx)}
                    >
                      ✓
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
        </section>
      ))}
    </div>
  );
}
