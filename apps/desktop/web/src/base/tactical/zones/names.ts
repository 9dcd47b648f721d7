/**
 * What the editor and the zone node say about a zone: shape glyphs and
 * names, the offered area types, the size line, the accessible name and
 * what the zone keys do.
 */
import type { TacticalZone } from "../model";
import { cycleZone, scale, translate } from "./geometry";

export const AREA_TYPES = [
  "attack",
  "danger",
  "rally",
  "staging",
  "extraction",
  "lz",
  "ao",
] as const;

/** The type picker's entries: a type off the list stays, shown first. */
export const areaTypeChoices = (current: string): string[] =>
  (AREA_TYPES as readonly string[]).includes(current) || !current
    ? [...AREA_TYPES]
    : [current, ...AREA_TYPES];

/** The theme tokens of a zone's tint and ink. */
export function zoneColours(areaType: string) {
  const name = (AREA_TYPES as readonly string[]).includes(areaType)
    ? areaType
    : "fallback";
  return {
    tint: `var(--cv-zone-${name}-tint)`,
    ink: `var(--cv-zone-${name}-ink)`,
  };
}

/** The glyph of each shape button, in cycle order. */
export const SHAPE_GLYPHS = ["●", "▲", "■", "⬟", "⬢", "⯃", "▬"] as const;
export const FREEFORM_GLYPH = "⬠";

const POLYGON_NAMES: Record<number, string> = {
  3: "Triangle",
  4: "Square",
  5: "Pentagon",
  6: "Hexagon",
  7: "Heptagon",
  8: "Octagon",
  9: "Nonagon",
  10: "Decagon",
  12: "Dodecagon",
};

/** The catalogue key of a shape's name. */
export function shapeNameKey(shape: string, sides: number): string {
  switch (shape) {
    case "circle":
    case "rect":
    case "freeform":
      return `zone.shape.${shape}`;
    case "polygon":
      return POLYGON_NAMES[sides]
        ? `zone.shape.polygon.${sides}`
        : "zone.shape.polygon";
    default:
      return "zone.shape.zone";
  }
}

/** A shape's English name, as results and messages carry it. */
export function shapeName(shape: string, sides: number): string {
  switch (shape) {
    case "circle":
      return "Circle";
    case "rect":
      return "Rectangle";
    case "freeform":
      return "Freeform";
    case "polygon":
      return POLYGON_NAMES[sides] ?? "Polygon";
    default:
      return "Zone";
  }
}

/** "260 × 180", "… · 5 pts" for freeform, "r 56" for round shapes. */
export function sizeText(zone: TacticalZone): string {
  if (zone.shape === "rect" || zone.shape === "freeform") {
    const box = `${Math.round(zone.width)} × ${Math.round(zone.height)}`;
    return zone.shape === "freeform"
      ? `${box} · ${Math.floor(zone.points.length / 2)} pts`
      : box;
  }
  return `r ${Math.round(zone.radius)}`;
}

/** Why the zone cannot be edited, as a catalogue key, or null when it can. */
export function readOnlyReasonKey(state: {
  replaying: boolean;
  online: boolean;
  canEdit: boolean;
}): string | null {
  if (state.replaying) return "zone.editor.replay";
  if (!state.online || !state.canEdit) return "zone.editor.readOnly";
  return null;
}

/** How far a nudge moves a zone, and the factor of one grow key press. */
export const NUDGE = 16;
export const GROW = 1.1;

/** The zone keys of the "tactical" scope and what each does to the zone. */
export type ZoneKeyOutcome =
  { kind: "edit"; zone: TacticalZone } | { kind: "deselect" };

export function zoneKeyEdit(
  actionId: string,
  zone: TacticalZone,
): ZoneKeyOutcome | null {
  switch (actionId) {
    case "tactical-zone-shape-next":
      return { kind: "edit", zone: cycleZone(zone, 1) };
    case "tactical-zone-shape-prev":
      return { kind: "edit", zone: cycleZone(zone, -1) };
    case "tactical-zone-nudge-left":
      return { kind: "edit", zone: translate(zone, -NUDGE, 0) };
    case "tactical-zone-nudge-right":
      return { kind: "edit", zone: translate(zone, NUDGE, 0) };
    case "tactical-zone-nudge-up":
      return { kind: "edit", zone: translate(zone, 0, -NUDGE) };
    case "tactical-zone-nudge-down":
      return { kind: "edit", zone: translate(zone, 0, NUDGE) };
    case "tactical-zone-grow":
      return { kind: "edit", zone: scale(zone, GROW) };
    case "tactical-zone-shrink":
      return { kind: "edit", zone: scale(zone, 1 / GROW) };
    case "tactical-zone-deselect":
      return { kind: "deselect" };
    default:
      return null;
  }
}

/** The zone key action ids, for the board's keydown hook. */
export const ZONE_KEY_ACTIONS = [
  "tactical-zone-shape-next",
  "tactical-zone-shape-prev",
  "tactical-zone-nudge-left",
  "tactical-zone-nudge-right",
  "tactical-zone-nudge-up",
  "tactical-zone-nudge-down",
  "tactical-zone-grow",
  "tactical-zone-shrink",
  "tactical-zone-deselect",
] as const;
