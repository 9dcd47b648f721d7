/**
 * Follow tokens on the canvas: where each followed member stands on this
 * board, joined to its squad's node by an arc, and the calibration's anchor.
 */
import { useEffect, useState } from "react";
import { useNodes } from "@xyflow/react";
import { AboveUnits } from "../board/portals";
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
import {
  type Rect,
  TOKEN_GAP,
  placeTokenLabels,
  tokenLabelWidth,
} from "../../../base/tactical/radar/tokenLabels";
import { squadRoster } from "./squadRoster";
import { useI18n } from "../../context";
import { useExternal } from "../../kit/store";

type Translate = (key: string, values?: Record<string, unknown>) => string;

const lineOf = (t: Translate, member: string, tag: string, live: boolean) =>
  t(live ? "tac.follow.line" : "tac.follow.lineStale", { member, tag });

export function FollowLayer({
  link,
  boardId,
  units,
}: {
  link: RadarLink;
  boardId: string;
  units: readonly TacticalUnit[];
}) {
  const { t } = useI18n();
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
  useExternal(follow.subscribe, follow.getVersion);
  const nodes = useNodes();
  const sizes = new Map(nodes.map((n) => [n.id, n.measured]));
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
  const tracked = bindings.flatMap((b) => {
    const view = link.view(b.operationId);
    const rows = view.rows.flatMap((r) => {
      const row = readRow(r);
      return row ? [row] : [];
    });
    const unit = units.find((u) => u.id === b.unitId);
    const r = resolveFollow({
      binding: b,
      rosterMembers: squadRoster(link, b.operationId, unit),
      rows,
      calibration: cal,
      now,
      serverOffsetMs: view.offsetMs,
    });
    return r.kind === "tracking" && unit ? [{ b, unit, r }] : [];
  });
  // Labels keep clear of the squads' nodes (a token usually sits by its
  // own), the anchor's label and each other.
  const obstacles: Rect[] = units.map((u) => {
    const m = sizes.get(u.id);
    return { x: u.x, y: u.y, w: m?.width ?? 130, h: m?.height ?? 34 };
  });
  if (cal) {
    const chars = Math.max(
      calibrationLabel(cal).length,
      frameLabel(cal.frameId).length,
    );
    obstacles.push({
      x: cal.anchorX - 9,
      y: cal.anchorY - 14,
      w: 21 + tokenLabelWidth(chars),
      h: 26,
    });
  }
  const placed = new Map(
    placeTokenLabels(
      tracked.map(({ b, r }) => ({
        id: b.unitId,
        x: r.x,
        y: r.y,
        chars: Math.max(
          b.squadCallsign.length,
          lineOf(
            t,
            r.memberCallsign,
            sourceTag(r.source) || r.source,
            r.state === "live",
          ).length,
        ),
      })),
      obstacles,
    ).map((p) => [p.id, p]),
  );
  return (
    <AboveUnits>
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
        {tracked.map(({ b, unit, r }) => {
          const live = r.state === "live";
          const tag = sourceTag(r.source) || r.source;
          const place = placed.get(b.unitId);
          const dx = place?.dx ?? TOKEN_GAP;
          const dy = place?.dy ?? 0;
          const anchor = place?.anchor ?? "start";
          return (
            <g key={b.unitId}>
              <path
                className="cv-follow-arc"
                d={followArc(unit, r)}
                stroke={live ? "var(--cv-cyan)" : "var(--cv-muted-2)"}
                opacity={live ? 0.55 : 0.28}
                role="img"
                aria-label={t("tac.follow.arc", {
                  squad: b.squadCallsign,
                  member: r.memberCallsign,
                })}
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
                {place?.moved && (
                  <line
                    className="cv-radar-leader"
                    x1={0}
                    y1={0}
                    x2={dx}
                    y2={dy}
                  />
                )}
                <text
                  x={dx}
                  y={dy - 2}
                  textAnchor={anchor}
                  fill="var(--cv-text)"
                >
                  {b.squadCallsign}
                </text>
                <text
                  x={dx}
                  y={dy + 10}
                  textAnchor={anchor}
                  fill="var(--cv-muted)"
                >
                  {lineOf(t, r.memberCallsign, tag, live)}
                </text>
              </g>
            </g>
          );
        })}
      </svg>
    </AboveUnits>
  );
}
