/**
 * What lies over the board's canvas and needs no drawing of the board: the
 * panels along its top (banners, broadcasts and notices, alerts, the layer
 * panel and the zone editor), the selected route's chip, and the T+ field of
 * a waypoint.
 */
import type { ReactNode } from "react";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import type { TacticalNotice } from "../../../base/tactical/notices";
import { noticeTitle } from "../../../base/tactical/notices";
import { ROUTE_STYLES, parseTPlus } from "../../../base/tactical/screen";
import type {
  BoardScreenController,
  PenLayer,
  TPlusEdit,
} from "../../../base/tactical/screen/controller";
import type { TacticalStore } from "../../../base/tactical/store";
import { useI18n } from "../../context";
import { Select } from "../../kit/Select";
import { AlertStack } from "../panels/CanvasCards";
import type { PanelProps } from "../panels/shared";
import { LayerChecks } from "./boardChrome";
import type { RouteView } from "./layers";
import { useCapabilities, useScreen } from "./useScreen";

/**
 * The panels along the canvas's top share one row, so none covers another at
 * any size, and a fit keeps the plan below it: the banners, the notices, the
 * alerts and the layer checks. The zone editor (`children`) comes under the
 * row, or at the foot of the canvas.
 */
export function CanvasTopPanels({
  screen,
  tactical,
  snapshot,
  boardId,
  broadcasts,
  notices,
  panel,
  nameOf,
  children,
}: {
  screen: BoardScreenController;
  tactical: TacticalStore;
  snapshot: TacticalSnapshot | null;
  boardId: string;
  broadcasts: readonly { id: string; byId: string; text: string }[];
  notices: readonly TacticalNotice[];
  panel: PanelProps | null;
  nameOf(id: string): string;
  children: ReactNode;
}) {
  const { t } = useI18n();
  const replay = useScreen(screen, (s) => s.replay);
  const caps = useCapabilities(screen);
  return (
    <div className="cv-tac-overlays">
      <div className="cv-tac-overlay-row">
        <div className="cv-tac-banners">
          {caps.replaying && replay && (
            <p className="cv-tac-banner cv-tac-lock" role="status">
              {t("tac.replayBanner", { seq: replay.seq })}
            </p>
          )}
          {snapshot?.board.locked && (
            <p className="cv-tac-banner cv-tac-lock" role="status">
              🔒 {t("tac.lockBanner")}
              {snapshot.board.lockedBy
                ? t("tac.lockBanner.by", {
                    name: nameOf(snapshot.board.lockedBy),
                  })
                : ""}
            </p>
          )}
        </div>
        <BoardNotices
          tactical={tactical}
          broadcasts={broadcasts}
          notices={notices}
          nameOf={nameOf}
        />
        {panel && <AlertStack {...panel} />}
        {snapshot && (
          <LayerPanel screen={screen} tactical={tactical} boardId={boardId} />
        )}
      </div>
      {children}
    </div>
  );
}

/** The selected route's kind, status and waypoint count, and its delete button. */
export function RouteChip({
  screen,
  tactical,
  boardId,
  route,
}: {
  screen: BoardScreenController;
  tactical: TacticalStore;
  boardId: string;
  route: RouteView | null;
}) {
  const { t } = useI18n();
  const caps = useCapabilities(screen);
  if (!route) return null;
  const gate =
    caps.holds("tactical.route.delete") && !caps.readOnly
      ? {}
      : {
          disabled: true,
          title: t("tactical.requires", {
            capability: "tactical.route.delete",
          }),
        };
  return (
    <div className="cv-tac-route-chip" data-testid="tac-route-chip">
      <strong>
        {t(
          `tactical.kind.${
            ROUTE_STYLES.find((s) => s.kind === route.route.kind)?.kind ??
            "movement"
          }`,
        )}
      </strong>
      {" · "}
      {t("tac.routeChip", {
        status: route.route.status,
        n: route.waypoints.length,
      })}
      <span className="cv-muted"> {t("tac.routeChip.hint")}</span>
      <button
        type="button"
        className="cv-button cv-button-ghost"
        title={t("tac.route.delete")}
        aria-label={t("tac.route.delete")}
        {...gate}
        onClick={() => {
          void tactical.send("removeRoute", { boardId, id: route.route.id });
          screen.dispatch({ type: "selectRoute", id: null });
        }}
      >
        ✕
      </button>
    </div>
  );
}

/** The board's broadcasts, then the newest three notices with the count of earlier ones. */
export function BoardNotices({
  tactical,
  broadcasts,
  notices,
  nameOf,
}: {
  tactical: TacticalStore;
  broadcasts: readonly { id: string; byId: string; text: string }[];
  notices: readonly TacticalNotice[];
  nameOf(id: string): string;
}) {
  const { t } = useI18n();
  return (
    <div className="cv-tac-top">
      {broadcasts.map((b) => (
        <p
          key={b.id}
          className="cv-tac-banner"
          role="status"
          data-testid="tac-broadcast"
        >
          📢 {nameOf(b.byId)} {b.text}
        </p>
      ))}
      {notices.length > 3 && (
        <p className="cv-tac-more">
          {t("tac.notices.more", { n: notices.length - 3 })}
        </p>
      )}
      {notices.slice(-3).map((n) => (
        <div
          key={n.id}
          className="cv-tac-notice"
          role="alert"
          data-testid="tac-notice"
        >
          <strong>{noticeTitle(n, t)}</strong> <span>{n.message}</span>
          <button
            type="button"
            className="cv-button cv-button-ghost"
            aria-label={t("tactical.notice.dismiss")}
            onClick={() => tactical.dismissTacticalNotice(n.id)}
          >
            ×
          </button>
        </div>
      ))}
    </div>
  );
}

/** The visible layers; while sketching, the pen's layer and its clear button too. A replay shows none. */
export function LayerPanel({
  screen,
  tactical,
  boardId,
}: {
  screen: BoardScreenController;
  tactical: TacticalStore;
  boardId: string;
}) {
  const { t } = useI18n();
  const sketching = useScreen(screen, (s) => s.mode.kind === "sketch");
  const penLayer = useScreen(screen, (s) => s.penLayer);
  const layers = useScreen(screen, (s) => s.layers);
  const caps = useCapabilities(screen);
  if (caps.replaying) return null;
  const clearGate = caps.may("tactical.annotation.clear")
    ? {}
    : {
        disabled: true,
        title: t("tactical.requires", {
          capability: "tactical.annotation.clear",
        }),
      };
  const setLayers = (next: typeof layers) =>
    screen.dispatch({ type: "layers", layers: next });
  return (
    <div className="cv-tac-layers" role="group" aria-label={t("tac.layers")}>
      {sketching && (
        <>
          <span>{t("tac.penLayer")}</span>
          <Select
            className="cv-tac-picker"
            aria-label={t("tac.penLayer")}
            value={penLayer}
            onChange={(v) =>
              screen.dispatch({ type: "penLayer", layer: v as PenLayer })
            }
          >
            <option value="mission">{t("tac.layer.mission")}</option>
            <option value="personal">{t("tac.layer.personal")}</option>
            <option value="wing">{t("tac.layer.wing")}</option>
          </Select>
        </>
      )}
      <LayerChecks layers={layers} onChange={setLayers} />
      {sketching && (
        <button
          type="button"
          className="cv-button cv-button-ghost"
          title={
            penLayer === "mission" ? t("tac.layer.clearMission") : undefined
          }
          {...(penLayer === "mission" && clearGate)}
          onClick={() =>
            penLayer === "mission"
              ? void tactical.send("clearStrokes", { boardId })
              : void tactical.clearWorkingStrokes(boardId, penLayer)
          }
        >
          {t(`tac.layer.clear.${penLayer}`)}
        </button>
      )}
    </div>
  );
}

/** A waypoint's T+ field: Enter with a time (or empty, for none) sets it; Escape leaves it. */
export function TPlusField({
  screen,
  onEta,
}: {
  screen: BoardScreenController;
  onEta(edit: TPlusEdit, eta: number | null): void;
}) {
  const { t } = useI18n();
  const edit = useScreen(screen, (s) => s.tPlus);
  if (!edit) return null;
  const set = (next: TPlusEdit | null) =>
    screen.dispatch({ type: "editTPlus", edit: next });
  return (
    <div className="cv-tac-tplus" data-testid="tac-tplus">
      <input
        autoFocus
        className="cv-input"
        aria-label={t("tac.tplus")}
        placeholder={t("tac.tplus.placeholder")}
        value={edit.text}
        onChange={(e) => set({ ...edit, text: e.target.value })}
        onKeyDown={(e) => {
          if (e.key === "Escape") set(null);
          if (e.key !== "Enter") return;
          const eta = parseTPlus(e.currentTarget.value);
          if (eta === undefined) return;
          set(null);
          onEta(edit, eta);
        }}
      />
    </div>
  );
}
