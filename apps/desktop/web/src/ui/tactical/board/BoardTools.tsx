/**
 * The board's tools row: undo and redo, a new unit, formations, the link
 * kind, the drawing tools, zones and graphics, the briefing, alerts,
 * callouts, broadcasts, saved copies and templates. It reads the screen's
 * controller by slice and changes it only through its commands.
 */
import type { Clock } from "../../../base/env";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import { markerEntry } from "../../../base/tactical/graphics";
import { ROUTE_STYLES } from "../../../base/tactical/screen";
import {
  type AlertDraft,
  type BoardScreenCommand,
  type BoardScreenController,
  SKETCH_COLORS,
} from "../../../base/tactical/screen/controller";
import type { TacticalStore } from "../../../base/tactical/store";
import { useI18n } from "../../context";
import { Select } from "../../kit/Select";
import { BriefButton } from "../panels/MissionBar";
import type { PanelProps } from "../panels/shared";
import { TemplatesButton } from "../templates/TemplatesDialog";
import { BoardCount, MenuButton, ToolButton } from "./boardChrome";
import { useCapabilities, useScreen } from "./useScreen";

type Obj = Record<string, unknown>;

const ZONE_TYPES = [
  "attack",
  "rally",
  "staging",
  "danger",
  "extraction",
  "lz",
  "ao",
] as const;
const FORMATIONS = ["line", "column", "wedge", "grid", "circle"] as const;
const GRAPHIC_CAPABILITIES = [
  "tactical.annotation.create",
  "tactical.zone.create",
  "tactical.route.create",
];

export interface BoardToolsProps {
  screen: BoardScreenController;
  tactical: TacticalStore;
  snapshot: TacticalSnapshot;
  clock: Clock;
  panel: PanelProps;
  selectedUnitIds: readonly string[];
  /** The board's saved copies, newest last. */
  snapshots: readonly Obj[];
  onSnapshots(list: Obj[]): void;
  onAddUnit(): void;
  /** Fits the board again once a layout has moved its units. */
  onRefit(): void;
  onGraphicReset(): void;
  /** A saved copy was cloned into this new board (null: it was not). */
  onCloned(made: Obj | null): void;
  replayed: TacticalSnapshot | null;
}

export function BoardTools({
  screen,
  tactical,
  snapshot,
  clock,
  panel,
  selectedUnitIds,
  snapshots,
  onSnapshots: setSnapshots,
  onAddUnit: addUnit,
  onRefit: refitLater,
  onGraphicReset,
  onCloned,
  replayed,
}: BoardToolsProps) {
  const { t } = useI18n();
  const dispatch = screen.dispatch;
  const caps = useCapabilities(screen);
  const mode = useScreen(screen, (s) => s.mode);
  const headerMenu = useScreen(screen, (s) => s.headerMenu);
  const alert = useScreen(screen, (s) => s.alert);
  const broadcast = useScreen(screen, (s) => s.broadcast);
  const calloutText = useScreen(screen, (s) => s.callout);
  const callsign = useScreen(screen, (s) => s.callsign);
  const sketchColor = useScreen(screen, (s) => s.sketchColor);
  const linkKind = useScreen(screen, (s) => s.linkKind);
  const boardId = snapshot.boardId;
  const allowed = caps.holds;
  const readOnly = caps.readOnly;
  const requiresTitle = (capability: string) =>
    t("tactical.requires", { capability });
  const gate = (capability: string) =>
    caps.may(capability)
      ? {}
      : { disabled: true, title: requiresTitle(capability) };
  const toggleMenu = (name: string) => dispatch({ type: "toggleMenu", name });
  const setHeaderMenu = (_: null) => dispatch({ type: "closeMenu" });
  const setCallsign = (text: string) => dispatch({ type: "callsign", text });
  const setLinkKind = (kind: string) => dispatch({ type: "linkKind", kind });
  const setSketchColor = (color: string) =>
    dispatch({ type: "sketchColor", color });
  const setAlert = (next: AlertDraft | null) =>
    dispatch({ type: "alert", alert: next });
  const setCalloutText = (text: string) => dispatch({ type: "callout", text });
  const setBroadcast = (text: string | null) =>
    dispatch({ type: "broadcast", text });
  const setTemplatesOpen = (open: boolean) =>
    dispatch({ type: "templates", open });
  const graphic = { reset: onGraphicReset };

  return (
    <div
      className="cv-tac-row cv-tac-tools"
      role="toolbar"
      aria-label={t("tac.tools")}
    >
      <ToolButton
        label={t("tac.undo")}
        text="↶"
        {...gate("tactical.history.undo")}
        onClick={() => void tactical.undoTactical(boardId)}
      />
      <ToolButton
        label={t("tac.redo")}
        text="↷"
        {...gate("tactical.history.undo")}
        onClick={() => void tactical.redoTactical(boardId)}
      />
      <input
        className="cv-input cv-tac-callsign-field"
        maxLength={24}
        placeholder={t("tac.callsign.placeholder")}
        aria-label={t("tac.callsign")}
        data-testid="tac-callsign"
        value={callsign}
        {...gate("tactical.unit.create")}
        onChange={(e) => setCallsign(e.target.value)}
        onKeyDown={(e) => e.key === "Enter" && addUnit()}
      />
      <ToolButton
        text="+ "
        word={t("tac.addUnit")}
        testId="tac-add-unit"
        {...gate("tactical.unit.create")}
        onClick={addUnit}
      />
      <MenuButton
        text={t("tac.formation")}
        sign="formation"
        open={headerMenu === "formation"}
        onToggle={() => toggleMenu("formation")}
        {...gate("tactical.layout.apply")}
      >
        {FORMATIONS.map((f) => (
          <button
            key={f}
            type="button"
            role="menuitem"
            onClick={() => {
              setHeaderMenu(null);
              void tactical
                .send("applyFormation", {
                  boardId,
                  formation: f,
                })
                .then(refitLater);
            }}
          >
            {t(`tac.formation.${f}`)}
          </button>
        ))}
        <button
          type="button"
          role="menuitem"
          title={t("tac.formation.tree.title")}
          onClick={() => {
            setHeaderMenu(null);
            void tactical.send("treeLayout", { boardId }).then(refitLater);
          }}
        >
          {t("tac.formation.tree")}
        </button>
      </MenuButton>
      <Select
        className="cv-tac-picker"
        aria-label={t("tac.linkKind")}
        value={linkKind}
        onChange={(v) => setLinkKind(v)}
      >
        <option value="command">⌁ {t("tactical.kind.command")}</option>
        <option value="buddy">⁐ {t("tactical.kind.buddy")}</option>
      </Select>
      <ToolButton
        text="⇢ "
        word={t("tactical.kind.route")}
        testId="tac-route-mode"
        pressed={mode.kind === "route"}
        {...gate("tactical.route.create")}
        onClick={() => {
          dispatch({
            type: "toggle",
            tool: "route",
            unitId: selectedUnitIds[0] ?? "",
          });
        }}
      />
      {mode.kind === "route" && (
        <Select
          className="cv-tac-picker"
          aria-label={t("tac.routeKind")}
          data-testid="tac-route-kind"
          value={mode.routeKind}
          onChange={(v) => {
            dispatch({ type: "routeKind", routeKind: v });
          }}
        >
          {ROUTE_STYLES.map((s) => (
            <option key={s.kind} value={s.kind}>
              {t(`tactical.kind.${s.kind}`)}
            </option>
          ))}
        </Select>
      )}
      <ToolButton
        text="✏︎"
        label={t("tactical.kind.stroke")}
        testId="tac-sketch-mode"
        pressed={mode.kind === "sketch"}
        {...(mode.kind === "sketch" ? {} : gate("tactical.annotation.create"))}
        onClick={() => dispatch({ type: "toggle", tool: "sketch" })}
      />
      {mode.kind === "sketch" && (
        <span
          className="cv-tac-inline"
          role="group"
          aria-label={t("tac.sketchColour")}
          data-testid="tac-sketch-colours"
        >
          {SKETCH_COLORS.map((c) => (
            <button
              key={c}
              type="button"
              className={`cv-tac-dot${c === sketchColor ? " is-on" : ""}`}
              style={{ background: c }}
              aria-label={t("tac.colour", { colour: c })}
              aria-pressed={c === sketchColor}
              onClick={() => setSketchColor(c)}
            />
          ))}
          <ToolButton
            text=""
            icon="delete"
            word={t("tac.sketch.clear")}
            label={t("tac.sketch.clear")}
            title={t("tac.sketch.clear.title")}
            {...gate("tactical.annotation.clear")}
            onClick={() => void tactical.send("clearStrokes", { boardId })}
          />
        </span>
      )}
      <ToolButton
        text="∡"
        label={t("tac.measure")}
        testId="tac-measure-mode"
        pressed={mode.kind === "measure"}
        onClick={() => dispatch({ type: "toggle", tool: "measure" })}
      />
      <MenuButton
        text={t("tac.zoneMenu")}
        sign="zone"
        testId="tac-zone-menu"
        open={headerMenu === "zone"}
        onToggle={() => toggleMenu("zone")}
        {...gate("tactical.zone.create")}
      >
        {ZONE_TYPES.map((type) => (
          <button
            key={type}
            type="button"
            role="menuitem"
            onClick={() => {
              setHeaderMenu(null);
              dispatch({ type: "drawZone", areaType: type });
            }}
          >
            {t(`tac.zone.${type}`)}
          </button>
        ))}
      </MenuButton>
      <MenuButton
        text={t("tac.graphicMenu")}
        sign="graphic"
        testId="tac-graphic-menu"
        open={headerMenu === "graphic"}
        onToggle={() => toggleMenu("graphic")}
        {...(readOnly || !GRAPHIC_CAPABILITIES.some((c) => allowed(c))
          ? {
              disabled: true,
              title: requiresTitle(GRAPHIC_CAPABILITIES[0]),
            }
          : {})}
      >
        {graphicMenu().map((entry) => (
          <button
            key={entry.label}
            type="button"
            role="menuitem"
            {...gate(entry.capability)}
            onClick={() => {
              setHeaderMenu(null);
              graphic.reset();
              dispatch(entry.command);
            }}
          >
            {entry.label}
          </button>
        ))}
      </MenuButton>
      {panel && <BriefButton {...panel} />}
      <ToolButton
        text="⚠︎"
        label={t("tac.alert")}
        pressed={!!alert}
        {...gate("tactical.alert.raise")}
        onClick={() =>
          setAlert(alert ? null : { category: "warning", message: "" })
        }
      />
      {alert && (
        <span className="cv-tac-inline">
          <Select
            className="cv-tac-picker"
            aria-label={t("tac.alert.category")}
            value={alert.category}
            onChange={(v) => setAlert({ ...alert, category: v })}
          >
            <option value="info">{t("tac.alert.info")}</option>
            <option value="warning">{t("tac.alert.warning")}</option>
            <option value="critical">{t("tac.alert.critical")}</option>
          </Select>
          <input
            autoFocus
            className="cv-input"
            maxLength={140}
            placeholder={t("tac.alert.message")}
            aria-label={t("tac.alert.message")}
            value={alert.message}
            onChange={(e) => setAlert({ ...alert, message: e.target.value })}
            onKeyDown={(e) => {
              if (e.key === "Escape") setAlert(null);
              if (e.key === "Enter" && alert.message.trim()) {
                void tactical.send("createAlert", {
                  boardId,
                  category: alert.category,
                  message: alert.message.trim(),
                });
                setAlert(null);
              }
            }}
          />
        </span>
      )}
      {selectedUnitIds.length === 1 && (
        <input
          className="cv-input"
          maxLength={80}
          placeholder={t("tac.callout")}
          aria-label={t("tac.callout")}
          data-testid="tac-callout"
          value={calloutText}
          {...gate("tactical.callout.send")}
          onChange={(e) => setCalloutText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && calloutText.trim()) {
              void tactical.sendCallout(
                boardId,
                selectedUnitIds[0],
                calloutText.trim(),
              );
              setCalloutText("");
            }
          }}
        />
      )}
      {broadcast === null ? (
        <ToolButton
          text="📢︎"
          label={t("tac.broadcast")}
          {...gate("tactical.broadcast.send")}
          onClick={() => setBroadcast("")}
        />
      ) : (
        <input
          autoFocus
          className="cv-input"
          maxLength={140}
          placeholder={t("tac.broadcast.message")}
          aria-label={t("tac.broadcast.message")}
          value={broadcast}
          onChange={(e) => setBroadcast(e.target.value)}
          onBlur={() => setBroadcast(null)}
          onKeyDown={(e) => {
            if (e.key === "Escape") setBroadcast(null);
            if (e.key === "Enter" && broadcast.trim()) {
              void tactical.sendTacticalBroadcast(boardId, broadcast.trim());
              setBroadcast(null);
            }
          }}
        />
      )}
      <ToolButton
        icon="download"
        text=""
        word={t("tac.save")}
        {...gate("tactical.snapshot.manage")}
        onClick={() => {
          const now = new Date(clock.now());
          const name = `snap ${now.getHours()}:${String(now.getMinutes()).padStart(2, "0")}`;
          void tactical
            .send("saveSnapshot", { boardId, name })
            .then(
              () =>
                tactical.send("listSnapshots", { boardId }) as Promise<Obj[]>,
            )
            .then(setSnapshots);
        }}
      />
      {snapshots.length > 0 && (
        <MenuButton
          text={t("tac.restore")}
          sign="restore"
          testId="tac-restore"
          open={headerMenu === "restore"}
          onToggle={() => toggleMenu("restore")}
          {...gate("tactical.snapshot.manage")}
        >
          {snapshots.map((s) => (
            <button
              key={String(s.id)}
              type="button"
              role="menuitem"
              onClick={() => {
                setHeaderMenu(null);
                void tactical.send("restoreSnapshot", {
                  boardId,
                  snapshotId: s.id,
                });
              }}
            >
              {String(s.name ?? s.id)}
            </button>
          ))}
        </MenuButton>
      )}
      <TemplatesButton onClick={() => setTemplatesOpen(true)} />
      {snapshots.length > 0 && (
        <MenuButton
          text={t("tac.clone")}
          sign="clone"
          {...gate("tactical.snapshot.manage")}
          open={headerMenu === "clone"}
          onToggle={() => toggleMenu("clone")}
        >
          {snapshots.map((s) => (
            <button
              key={String(s.id)}
              type="button"
              role="menuitem"
              onClick={() => {
                setHeaderMenu(null);
                void (
                  tactical.send("cloneSnapshot", {
                    boardId,
                    snapshotId: s.id,
                    name: `${String(s.name ?? "")} (new)`,
                  }) as Promise<Obj | null>
                ).then(onCloned);
              }}
            >
              {String(s.name ?? s.id)}
            </button>
          ))}
        </MenuButton>
      )}
      <BoardCount
        tactical={tactical}
        boardId={snapshot.boardId}
        replayed={replayed}
      />
    </div>
  );

  /** "+ Graphic…": markers (one per objective too), a boundary, the zone kinds it shares, and the two mission routes. */
  function graphicMenu(): {
    label: string;
    capability: string;
    command: BoardScreenCommand;
  }[] {
    const marker = (label: string, refId: string) => ({
      label,
      capability: "tactical.annotation.create",
      command: {
        type: "placeGraphic" as const,
        placing: { graphic: "marker" as const, refId },
      },
    });
    const zone = (label: string, areaType: string) => ({
      label,
      capability: "tactical.zone.create",
      command: { type: "drawZone" as const, areaType },
    });
    const route = (label: string, routeKind: string) => ({
      label,
      capability: "tactical.route.create",
      command: { type: "drawRoute" as const, unitId: "", routeKind },
    });
    return [
      marker(t("tac.graphic.marker"), ""),
      ...snapshot.objectives.map((o) =>
        marker(
          t("tac.graphic.markerFor", {
            label: markerEntry(String(o.label ?? "")),
          }),
          o.id,
        ),
      ),
      {
        label: t("tac.graphic.boundary"),
        capability: "tactical.annotation.create",
        command: {
          type: "placeGraphic",
          placing: { graphic: "boundary", refId: "" },
        },
      },
      zone(t("tac.zone.rally"), "rally"),
      zone(t("tac.zone.lz"), "lz"),
      zone(t("tac.zone.ao"), "ao"),
      route(t("tac.graphic.movementRoute"), "movement"),
      route(t("tac.graphic.attackArrow"), "assault"),
    ];
  }
}
