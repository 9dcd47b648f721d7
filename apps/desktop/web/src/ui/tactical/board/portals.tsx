/**
 * The canvas's own layers for what the board draws in board coordinates:
 * one beneath the units and one above them, as the canvas's label and
 * viewport portals place them. The canvas's own portals look their layer up
 * in the page on every change to the canvas, which on a board of hundreds
 * of units is every unit move and every frame of a pan; these find it once.
 */
import { type ReactFlowState, useStore } from "@xyflow/react";
import type { ReactNode } from "react";
import { createPortal } from "react-dom";

const found = new WeakMap<HTMLElement, Map<string, HTMLElement>>();

function layerOf(root: HTMLElement | null, className: string) {
  if (!root) return null;
  let layers = found.get(root);
  if (!layers) found.set(root, (layers = new Map()));
  let layer = layers.get(className);
  if (!layer?.isConnected) {
    // Not there yet: looked for again on the canvas's next change.
    layer = root.querySelector<HTMLElement>(`.${className}`) ?? undefined;
    if (layer) layers.set(className, layer);
  }
  return layer ?? null;
}

const beneath = (s: ReactFlowState) =>
  layerOf(s.domNode, "react-flow__edgelabel-renderer");
const above = (s: ReactFlowState) =>
  layerOf(s.domNode, "react-flow__viewport-portal");

/** Drawn with the links' labels, beneath the units. */
export function BeneathUnits({ children }: { children: ReactNode }) {
  const layer = useStore(beneath);
  return layer ? createPortal(children, layer) : null;
}

/** Drawn above the units. */
export function AboveUnits({ children }: { children: ReactNode }) {
  const layer = useStore(above);
  return layer ? createPortal(children, layer) : null;
}
