/**
 * Where the selected zone's editor strip floats: over the canvas's top edge,
 * or over its bottom edge when the zone itself reaches into the top band, so
 * the strip never hides the zone's body or its handles.
 */
import { useStore, useViewport } from "@xyflow/react";
import type { ReactNode } from "react";
import type { TacticalZone } from "../../../base/tactical/model";
import { boundingBox } from "../../../base/tactical/zones/geometry";

/**
 * The band the strip takes at either edge, in screen pixels: at the top it
 * sits under the row of layer checks, and at 1280 pixels wide it wraps to
 * two rows.
 */
const BAND_PX = 176;

export function ZoneStripDock({
  zone,
  children,
}: {
  zone: TacticalZone;
  children: ReactNode;
}) {
  const { y, zoom } = useViewport();
  const height = useStore((s) => s.height);
  const box = boundingBox(zone);
  const top = box.y * zoom + y;
  const bottom = (box.y + box.height) * zoom + y;
  // A zone filling both bands keeps the strip on top.
  const atBottom = top < BAND_PX && bottom < height - BAND_PX;
  return (
    <div
      className={`cv-tac-zone-float${atBottom ? " is-bottom" : ""}`}
      data-edge={atBottom ? "bottom" : "top"}
    >
      {children}
    </div>
  );
}
