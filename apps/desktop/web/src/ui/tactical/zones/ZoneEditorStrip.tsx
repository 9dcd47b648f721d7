/**
 * The editor strip of the selected zone: its shape (cycle and direct
 * buttons, the freeform toggle), label, type, size and delete. Previous and
 * next go through the buffer's step (coalesced like the keys); the other
 * changes are committed at once.
 */
import { type PointerEvent, useEffect, useRef, useState } from "react";
import type { TacticalZone } from "../../../base/tactical/model";
import {
  type CycleStop,
  SHAPE_CYCLE,
  convert,
  cycleZone,
  polygonPoints,
} from "../../../base/tactical/zones/geometry";
import {
  FREEFORM_GLYPH,
  SHAPE_GLYPHS,
  areaTypeChoices,
  shapeNameKey,
  sizeText,
} from "../../../base/tactical/zones/names";
import { useI18n } from "../../context";
import { Select } from "../../kit/Select";

export interface ZoneEditorStripProps {
  zone: TacticalZone;
  /** Catalogue key of why the zone cannot be edited, or null when it can. */
  readOnlyReason: string | null;
  /** A keyboard-like edit (previous/next shape). */
  onStep(edited: TacticalZone): void;
  /** An edit committed at once (shape buttons, freeform, label, type). */
  onRelease(edited: TacticalZone): void;
  onDelete(): void;
  /** Closing flushes the pending edit. */
  onClose(): void;
}

const MAX_LABEL = 80;
const ICON = 12;

/**
 * A shape button's glyph, drawn: the octagon's character is missing from
 * common fonts, and drawing all seven keeps them alike. The character
 * stays on the button for reference.
 */
function ShapeIcon({ stop }: { stop: CycleStop }) {
  return (
    <svg
      width={ICON}
      height={ICON}
      viewBox={`0 0 ${ICON} ${ICON}`}
      aria-hidden="true"
    >
      {stop.shape === "circle" ? (
        <circle cx={ICON / 2} cy={ICON / 2} r={ICON / 2} fill="currentColor" />
      ) : stop.shape === "rect" ? (
        <rect
          x={0}
          y={ICON / 4}
          width={ICON}
          height={ICON / 2}
          fill="currentColor"
        />
      ) : stop.sides === 4 ? (
        <rect
          x={1}
          y={1}
          width={ICON - 2}
          height={ICON - 2}
          fill="currentColor"
        />
      ) : (
        <polygon points={polygonPoints(stop.sides, ICON)} fill="currentColor" />
      )}
    </svg>
  );
}

export function ZoneEditorStrip({
  zone,
  readOnlyReason,
  onStep,
  onRelease,
  onDelete,
  onClose,
}: ZoneEditorStripProps) {
  const { t } = useI18n();
  const editable = readOnlyReason === null;
  const [label, setLabel] = useState(zone.label);
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const dragFrom = useRef<{ x: number; y: number } | null>(null);
  useEffect(() => setLabel(zone.label), [zone.label]);

  const commitLabel = () => {
    const next = label.trim();
    if (next !== zone.label) onRelease({ ...zone, label: next });
    setLabel(next);
  };
  const isStop = (i: number) => {
    const stop = SHAPE_CYCLE[i]!;
    return (
      stop.shape === zone.shape &&
      (stop.shape !== "polygon" || stop.sides === zone.sides)
    );
  };
  const shapeName = t(shapeNameKey(zone.shape, zone.sides));

  const dragDown = (e: PointerEvent<HTMLButtonElement>) => {
    e.currentTarget.setPointerCapture?.(e.pointerId);
    dragFrom.current = { x: e.clientX - offset.x, y: e.clientY - offset.y };
  };
  const dragMove = (e: PointerEvent<HTMLButtonElement>) => {
    const from = dragFrom.current;
    if (from) setOffset({ x: e.clientX - from.x, y: e.clientY - from.y });
  };

  return (
    <section
      className="cv-zone-editor"
      data-testid="zone-editor-strip"
      aria-label={t("zone.editor.title")}
      style={{ transform: `translate(${offset.x}px, ${offset.y}px)` }}
    >
      <button
        type="button"
        className="cv-zone-editor-handle"
        data-testid="zone-editor-drag-handle"
        aria-label={t("zone.editor.title")}
        title={t("zone.editor.dragHandle")}
        onPointerDown={dragDown}
        onPointerMove={dragMove}
        onPointerUp={() => (dragFrom.current = null)}
      >
        ⠿
      </button>
      <span className="cv-zone-editor-shape" aria-live="polite">
        {shapeName}
      </span>
      <div
        role="group"
        aria-label={t("zone.editor.shape")}
        className="cv-zone-editor-shapes"
      >
        <button
          type="button"
          disabled={!editable}
          aria-label={t("zone.editor.prevShape")}
          title={t("zone.editor.prevShape")}
          onClick={() => onStep(cycleZone(zone, -1))}
        >
          ◀
        </button>
        {SHAPE_CYCLE.map((stop, i) => {
          const name = t(shapeNameKey(stop.shape, stop.sides));
          return (
            <button
              key={i}
              type="button"
              disabled={!editable}
              aria-label={name}
              title={name}
              aria-pressed={isStop(i)}
              data-glyph={SHAPE_GLYPHS[i]}
              onClick={() =>
                !isStop(i) && onRelease(convert(zone, stop.shape, stop.sides))
              }
            >
              <ShapeIcon stop={stop} />
            </button>
          );
        })}
        <button
          type="button"
          disabled={!editable}
          aria-pressed={zone.shape === "freeform"}
          title={t("zone.editor.freeformTitle")}
          onClick={() =>
            zone.shape !== "freeform" && onRelease(convert(zone, "freeform"))
          }
        >
          {`${FREEFORM_GLYPH} ${t("zone.editor.freeform")}`}
        </button>
        <button
          type="button"
          disabled={!editable}
          aria-label={t("zone.editor.nextShape")}
          title={t("zone.editor.nextShape")}
          onClick={() => onStep(cycleZone(zone, 1))}
        >
          ▶
        </button>
      </div>
      <label className="cv-zone-editor-field">
        <span>{t("zone.editor.label")}</span>
        <input
          value={label}
          maxLength={MAX_LABEL}
          disabled={!editable}
          onChange={(e) => setLabel(e.target.value)}
          onBlur={commitLabel}
          onKeyDown={(e) => {
            if (e.key === "Enter") commitLabel();
            if (e.key === "Escape") {
              e.stopPropagation();
              setLabel(zone.label);
            }
          }}
        />
      </label>
      <label className="cv-zone-editor-field">
        <span>{t("zone.editor.type")}</span>
        <Select
          value={zone.areaType}
          disabled={!editable}
          onChange={(areaType) => onRelease({ ...zone, areaType })}
        >
          {areaTypeChoices(zone.areaType).map((type) => {
            const key = `zone.area.${type}`;
            const text = t(key);
            return (
              <option key={type} value={type}>
                {text === key ? type : text}
              </option>
            );
          })}
        </Select>
      </label>
      <span
        className="cv-zone-editor-size"
        title={t(
          zone.shape === "rect" || zone.shape === "freeform"
            ? "zone.editor.size"
            : "zone.editor.radius",
        )}
      >
        {sizeText(zone)}
      </span>
      {editable ? (
        <button type="button" className="cv-danger" onClick={onDelete}>
          {t("zone.editor.delete")}
        </button>
      ) : (
        <span className="cv-zone-editor-readonly">{t(readOnlyReason)}</span>
      )}
      <button
        type="button"
        aria-label={t("zone.editor.close")}
        title={t("zone.editor.close")}
        onClick={onClose}
      >
        ×
      </button>
      <p className="cv-zone-editor-hint">
        {t(
          zone.shape === "freeform"
            ? "zone.editor.hintFreeform"
            : "zone.editor.hint",
        )}
      </p>
    </section>
  );
}
