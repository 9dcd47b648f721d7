/**
 * The squad radar drawing: rings, the viewer at the centre and the members
 * in the same frame around them. Shared by the board's Radar tab and the
 * overlay's radar mode.
 */
import type { KeyboardEvent } from "react";
import {
  type ElevationBand,
  type FrameRelation,
  distanceText,
  isCompact,
  plot,
  sourceTag,
} from "../../../base/tactical/radar/geometry";
import {
  type Box,
  placeLabels,
  ringObstacles,
  shortAccountId,
} from "../../../base/tactical/radar/labels";
import "./radar.css";

export interface ScopeContact {
  id: string;
  name: string;
  relation: FrameRelation;
  state: string;
  source: string;
  headingDeg: number | null;
  band: ElevationBand;
  /** "assigned" or "assigned · station"; empty when not on a crew station. */
  assignment: string;
  /** Read by assistive technology: name, entity, assignment, distance, elevation. */
  description: string;
}

export interface ScopeOwn {
  state: string;
  source: string;
  headingDeg: number | null;
}

const MARK: Record<ElevationBand, string> = {
  above: "▲",
  below: "▼",
  level: "–",
  unknown: "",
};

const shortName = (c: ScopeContact) => {
  const name = c.name || shortAccountId(c.id);
  return name.length > 9 ? `${name.slice(0, 8)}…` : name;
};

export function RadarScope({
  contacts,
  rangeM,
  headingUpDeg,
  own,
  selectedId,
  onSelect,
  size = 240,
  label,
}: {
  contacts: readonly ScopeContact[];
  rangeM: number;
  headingUpDeg: number | null;
  own: ScopeOwn | null;
  selectedId?: string | null;
  onSelect?(id: string): void;
  size?: number;
  label: string;
}) {
  const compact = isCompact(size);
  const R = size / 2 - 8;
  const ownTag = own ? sourceTag(own.source) : "";
  const plotted = contacts.flatMap((c) => {
    const p = plot(c.relation, rangeM, R, headingUpDeg);
    return p ? [{ c, p }] : [];
  });
  const obstacles: Box[] = [...ringObstacles(R)];
  if (!compact && ownTag) obstacles.push({ x: 8, y: 0, w: 22 });
  const labels = compact
    ? []
    : placeLabels(
        plotted.map(({ c, p }) => {
          const tag = sourceTag(c.source);
          return {
            id: c.id,
            x: p.x,
            y: p.y,
            chars: shortName(c).length,
            tagged: tag !== "",
          };
        }),
        obstacles,
      );
  const northAngle = headingUpDeg === null ? 0 : -headingUpDeg;
  const ownTurn =
    headingUpDeg === null && own?.headingDeg != null ? own.headingDeg : 0;
  const pick = (id: string) => onSelect?.(id);
  const onKey = (e: KeyboardEvent, id: string) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      pick(id);
    }
  };
  return (
    <svg
      className="cv-radar-scope"
      data-testid="radar-scope"
      width={size}
      height={size}
      viewBox={`${-size / 2} ${-size / 2} ${size} ${size}`}
      role="group"
      aria-label={label}
    >
      {[0.25, 0.5, 0.75, 1].map((f) => (
        <circle
          key={f}
          r={f * R}
          className="cv-radar-ring"
          strokeDasharray={f < 1 ? "3 3" : undefined}
        />
      ))}
      <line x1={0} y1={-R} x2={0} y2={R} className="cv-radar-ring" />
      <line x1={-R} y1={0} x2={R} y2={0} className="cv-radar-ring" />
      {!compact &&
        [0.25, 0.5, 0.75, 1].map((f) => (
          <text
            key={f}
            x={3}
            y={-f * R + 9}
            className="cv-radar-ringlabel"
            aria-hidden="true"
          >
            {distanceText(rangeM * f)}
          </text>
        ))}
      <text
        className="cv-radar-north"
        aria-hidden="true"
        x={Math.sin((northAngle * Math.PI) / 180) * (R + 4)}
        y={-Math.cos((northAngle * Math.PI) / 180) * (R + 4) + 3}
        textAnchor="middle"
      >
        N
      </text>
      {own ? (
        <g
          className={`cv-radar-own is-${own.state}`}
          opacity={own.headingDeg === null ? 0.6 : 1}
          aria-hidden="true"
        >
          <path
            d="M 0 -7 L 5 5 L 0 2 L -5 5 Z"
            transform={`rotate(${ownTurn})`}
          />
          {own.headingDeg === null && <circle r={1.5} />}
          {!compact && ownTag && (
            <text x={9} y={3} className="cv-radar-tag">
              {ownTag}
            </text>
          )}
        </g>
      ) : (
        <circle
          r={3}
          className="cv-radar-noown"
          strokeDasharray="1 2"
          aria-hidden="true"
        />
      )}
      {plotted.map(({ c, p }, i) => {
        const selected = c.id === selectedId;
        const placed = labels[i];
        const tag = sourceTag(c.source);
        const bearing =
          c.relation.kind === "same_frame" ? c.relation.bearingDeg : 0;
        const angle = headingUpDeg === null ? bearing : bearing - headingUpDeg;
        const heading =
          c.headingDeg === null
            ? null
            : headingUpDeg === null
              ? c.headingDeg
              : c.headingDeg - headingUpDeg;
        const vertical =
          c.relation.kind === "same_frame" ? c.relation.verticalM : 0;
        const shape = p.clamped ? (
          <path
            d="M 0 -6 L 5 4 L -5 4 Z"
            className="is-open"
            transform={`rotate(${angle})`}
          />
        ) : c.state === "stale" || c.state === "disconnected" ? (
          <circle
            r={4}
            className="is-open"
            strokeDasharray={c.state === "disconnected" ? "1 2" : undefined}
          />
        ) : c.source === "simulated" || c.source === "replay" ? (
          <rect x={-4} y={-4} width={8} height={8} className="is-open" />
        ) : (
          <circle r={4} />
        );
        return (
          <g
            key={c.id}
            className={`cv-radar-contact is-${c.state}`}
            data-testid={`radar-contact-${c.id}`}
            transform={`translate(${p.x.toFixed(2)} ${p.y.toFixed(2)})`}
            role={onSelect ? "button" : "img"}
            aria-label={c.description}
            aria-pressed={onSelect ? selected : undefined}
            tabIndex={onSelect ? 0 : undefined}
            onClick={onSelect ? () => pick(c.id) : undefined}
            onFocus={onSelect ? () => pick(c.id) : undefined}
            onKeyDown={onSelect ? (e) => onKey(e, c.id) : undefined}
          >
            {shape}
            {heading !== null && !p.clamped && (
              <line
                x1={0}
                y1={0}
                x2={Math.sin((heading * Math.PI) / 180) * 9}
                y2={-Math.cos((heading * Math.PI) / 180) * 9}
              />
            )}
            {selected && <circle r={8} className="cv-radar-selected" />}
            {placed && !placed.hidden && (
              <g className="cv-radar-label" aria-hidden="true">
                {placed.moved && (
                  <line
                    x1={0}
                    y1={0}
                    x2={placed.x - p.x}
                    y2={placed.y - p.y}
                    className="cv-radar-leader"
                  />
                )}
                <text
                  x={placed.x - p.x}
                  y={placed.y - p.y + 3}
                  textAnchor={placed.anchor}
                >
                  {shortName(c)}
                  {tag && ` ·${tag}`}
                  {(c.band === "above" || c.band === "below") && (
                    <tspan x={placed.x - p.x} dy={9}>
                      {`${MARK[c.band]} ${distanceText(Math.abs(vertical))}`}
                    </tspan>
                  )}
                  {c.assignment && (
                    <tspan x={placed.x - p.x} dy={9}>
                      {c.assignment}
                    </tspan>
                  )}
                </text>
              </g>
            )}
          </g>
        );
      })}
    </svg>
  );
}
