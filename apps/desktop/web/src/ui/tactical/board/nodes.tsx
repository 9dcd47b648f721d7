/**
 * What the canvas draws as its own nodes and edges: units with their link
 * handles, zones (drawn and edited by the zone pieces), and links between units.
 */
import {
  BaseEdge,
  type Edge,
  type EdgeProps,
  Handle,
  type Node,
  type NodeProps,
  Position,
  getStraightPath,
} from "@xyflow/react";
import { memo } from "react";
import type { TacticalUnit } from "../../../base/tactical/model";
import { roleGlyph } from "../../../base/tactical/screen";
import { boundingBox } from "../../../base/tactical/zones/geometry";
import { BoardZoneNode } from "./boardZones";
import { useI18n } from "../../context";
import { named } from "../panels/shared";

export type { ZoneData, ZoneNodeType } from "./boardZones";

export interface UnitData extends Record<string, unknown> {
  unit: TacticalUnit;
  color: string;
  progress: { done: number; total: number } | null;
  /** Locked or replayed: nothing on the node is offered. */
  readOnly: boolean;
  /** The caller may set status and role and move units (tactical.unit.edit). */
  editable: boolean;
  /** The caller may delete units (tactical.unit.delete). */
  removable: boolean;
  /** The node's size, as the canvas was told it. */
  width: number;
  height: number;
  onStatus(unit: TacticalUnit): void;
  onRole(unit: TacticalUnit): void;
  onRemove(unit: TacticalUnit): void;
}

export type UnitNodeType = Node<UnitData, "unit">;

const unitStatus = named("tactical.action.unit.status", [
  "ready",
  "standby",
  "down",
]);
const unitRole = named("tactical.action.unit.role", [
  "member",
  "wing_leader",
  "commander",
]);

const STATUS_COLORS: Record<string, string> = {
  ready: "var(--cv-success)",
  standby: "var(--cv-warning)",
  down: "var(--cv-danger)",
};

export const UnitNode = memo(function UnitNode({
  data,
  selected,
}: NodeProps<UnitNodeType>) {
  const { unit, color, progress, readOnly, editable, removable } = data;
  const { width, height } = data;
  const { t } = useI18n();
  // A control the caller may not use stays in place, disabled, saying why.
  const requires = (capability: string) =>
    t("tactical.requires", { capability });
  const editTitle = (title: string) =>
    readOnly || editable ? title : requires("tactical.unit.edit");
  const status = unitStatus(t, unit.status || "ready");
  const role = unitRole(t, unit.role || "member");
  return (
    <div
      className={`cv-tac-unit${selected ? " is-selected" : ""}`}
      style={{ borderColor: color, width, height }}
      data-testid="tac-unit"
      data-unit-id={unit.id}
      data-callsign={unit.callsign}
    >
      <Handle type="target" position={Position.Top} id="in" />
      <button
        type="button"
        className="cv-tac-status nodrag"
        style={{
          background: STATUS_COLORS[unit.status] ?? "var(--cv-muted-2)",
        }}
        title={editTitle(t("tac.unit.status", { status }))}
        aria-label={t("tac.unit.status", { status })}
        disabled={readOnly || !editable}
        onClick={() => data.onStatus(unit)}
      />
      <button
        type="button"
        className="cv-tac-role nodrag"
        title={editTitle(t("tac.unit.role", { role }))}
        aria-label={t("tac.unit.role", { role })}
        disabled={readOnly || !editable}
        onClick={() => data.onRole(unit)}
      >
        {roleGlyph(unit.role)}
      </button>
      <span className="cv-tac-callsign" title={unit.callsign}>
        {unit.callsign}
      </span>
      {progress && (
        <span
          className="cv-tac-unit-progress"
          title={t("tac.unit.progress", {
            done: progress.done,
            n: progress.total,
          })}
        >
          ⇢ {progress.done}/{progress.total}
        </span>
      )}
      {!readOnly && (
        <button
          type="button"
          className="cv-tac-remove nodrag"
          aria-label={t("tac.unit.removeNamed", { name: unit.callsign })}
          title={
            removable ? t("tac.unit.remove") : requires("tactical.unit.delete")
          }
          disabled={!removable}
          onClick={() => data.onRemove(unit)}
        >
          ×
        </button>
      )}
      <Handle type="source" position={Position.Bottom} id="out" />
    </div>
  );
});

/** The box a zone takes on the board: what its node is placed at. */
export const zoneBox = boundingBox;

export interface LinkData extends Record<string, unknown> {
  kind: string;
}

export type LinkEdgeType = Edge<LinkData, "link">;

export const LinkEdge = memo(function LinkEdge({
  id,
  sourceX,
  sourceY,
  targetX,
  targetY,
  data,
  selected,
}: EdgeProps<LinkEdgeType>) {
  const [path] = getStraightPath({ sourceX, sourceY, targetX, targetY });
  const buddy = data?.kind === "buddy";
  return (
    <BaseEdge
      id={id}
      path={path}
      interactionWidth={14}
      style={{
        stroke: buddy ? "var(--cv-success)" : "var(--cv-cyan)",
        strokeWidth: (buddy ? 2 : 1) + (selected ? 1.5 : 0),
      }}
    />
  );
});

export const NODE_TYPES = { unit: UnitNode, zone: BoardZoneNode };
export const EDGE_TYPES = { link: LinkEdge };
