/**
 * Follow tokens on the canvas: where each followed member stands on this
 * board, joined to its squad's node by an arc, and the calibration's anchor.
 */
import { useEffect, useState, useSyncExternalStore } from "react";
import { ViewportPortal } from "@xyflow/react";
import type { TacticalUnit } from "../../../base/tactical/model";
import {
  boardOperationOf,
  calibrationLabel,
  followArc,
  resolveFollow,
} from "../../../base/tactical/radar/follow";
import {
  frameLabel,
  readRow,
  sourceTag,
} from "../../../base/tactical/radar/geometry";
import type { RadarLink } from "../../../base/tactical/radar/link";

export function FollowLayer({
  link,
  boardId,
  units,
}: {
  link: RadarLink;
  boardId: string;
  units: readonly TacticalUnit[];
}) {
  const follow = link.follow;
  const boardOp = boardOperationOf(link.operations(), boardId);
  const unitIds = units.map((u) => u.id).join(" ");
  useEffect(() => {
    follow.setBoard(
      boardId,
      boardOp.id,
      boardOp.ambiguous > 0,
      unitIds.split(" "),
    );
  }, [follow, boardId, boardOp.id, boardOp.ambiguous, unitIds]);
  useSyncExternalStore(follow.subscribe, follow.getVersion);
  const [, tick] = useState(0);
  const bindings = follow.list();
  const cal = follow.calibration();
  const active = bindings.length > 0;
  useEffect(() => link.subscribe(() => tick((n) => n + 1)), [link]);
  useEffect(() => {
    if (!active) return;
    const id = setInterval(() => tick((n) => n + 1), 1000);
    return () => clearInterval(id);
  }, [active]);
  if (!active && !cal) return null;
  const now = link.now();
  return (
    <ViewportPortal>
      <svg className="cv-tac-layer" data-testid="follow-layer">
        {cal && (
          <g
            className="cv-follow-token"
            transform={`translate(${cal.anchorX} ${cal.anchorY})`}
          >
            <path
              d="M -9 0 L 9 0 M 0 -9 L 0 9"
              stroke="var(--cv-cyan)"
              strokeWidth={1}
            />
            <text x={12} y={-4} fill="var(--cv-muted)">
              {calibrationLabel(cal)}
            </text>
            <text x={12} y={8} fill="var(--cv-muted)">
              {frameLabel(cal.frameId)}
            </text>
          </g>
        )}
        {bindings.map((b) => {
          const view = link.view(b.operationId);
          const rows = view.rows.flatMap((r) => {
            const row = readRow(r);
            return row ? [row] : [];
          });
          const r = resolveFollow({
            binding: b,
            rosterMembers: null,
            rows,
            calibration: cal,
            now,
            serverOffsetMs: view.offsetMs,
          });
          const unit = units.find((u) => u.id === b.unitId);
          if (r.kind !== "tracking" || !unit) return null;
          const live = r.state === "live";
          const tag = sourceTag(r.source) || r.source;
          return (
            <g key={b.unitId}>
              <path
                className="cv-follow-arc"
                d={followArc(unit, r)}
                stroke={live ? "var(--cv-cyan)" : "var(--cv-muted-2)"}
                opacity={live ? 0.55 : 0.28}
                role="img"
                aria-label={`Follow association: ${b.squadCallsign} following ${r.memberCallsign}`}
                data-follow-arc={b.unitId}
              />
              <g
                className="cv-follow-token"
                transform={`translate(${r.x} ${r.y})`}
                data-testid="follow-token"
                data-follow-unit={b.unitId}
                data-follow-state={r.state}
                data-follow-source={r.source}
                data-follow-member={r.memberCallsign}
                data-x={r.x.toFixed(2)}
                data-y={r.y.toFixed(2)}
              >
                <circle r={9} fill="none" stroke="var(--cv-cyan)" />
                <circle
                  r={3}
                  fill={live ? "var(--cv-cyan)" : "none"}
                  stroke="var(--cv-cyan)"
                />
                <text x={12} y={-2} fill="var(--cv-text)">
                  {b.squadCallsign}
                </text>
                <text x={12} y={10} fill="var(--cv-muted)">
                  {`Following ${r.memberCallsign} · ${tag}${live ? "" : " · stale"}`}
                </text>
              </g>
            </g>
          );
        })}
      </svg>
    </ViewportPortal>
  );
}
