/**
 * Zones on the canvas: the zone node with its resize handles, and the one
 * edit buffer of the screen that turns keys, drags, corner edits and the
 * editor strip into few updates. While an edit is pending or in flight the
 * canvas draws it in place of the stored zone.
 */
import { type Node, NodeResizer, type NodeProps } from "@xyflow/react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Clock } from "../../../base/env";
import type {
  TacticalSnapshot,
  TacticalZone,
} from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";
import { ZoneEditBuffer } from "../../../base/tactical/zones/buffer";
import {
  MIN_SIZE,
  moveTo,
  resizeTo,
} from "../../../base/tactical/zones/geometry";
import { ZoneNode } from "../zones/ZoneNode";

type Point = { x: number; y: number };

/** What a zone node may do; the screen hands it over in the node's data. */
export interface ZoneEditing {
  editable: boolean;
  toBoard(clientX: number, clientY: number): Point;
  /** A finished edit of the zone as shown: committed at once. */
  release(edited: TacticalZone): void;
  /** An edit being dragged, drawn until its release; null ends it. */
  gesture(edited: TacticalZone | null): void;
  remove(zoneId: string): void;
}

export interface ZoneData extends Record<string, unknown> {
  zone: TacticalZone;
  width: number;
  height: number;
  /** What the node may do, as the screen has it now. */
  editing?: { current: ZoneEditing | null };
}

export type ZoneNodeType = Node<ZoneData, "zone">;

export function BoardZoneNode({ data, selected }: NodeProps<ZoneNodeType>) {
  const editing = data.editing?.current ?? null;
  const { zone } = data;
  const editable = !!editing?.editable;
  const round = !(zone.shape === "rect" || zone.shape === "freeform");
  return (
    <div data-testid="tac-zone" data-zone-id={zone.id}>
      {selected && editable && (
        <NodeResizer
          minWidth={MIN_SIZE}
          minHeight={MIN_SIZE}
          keepAspectRatio={round}
          handleStyle={{ width: 10, height: 10 }}
          onResize={(_, box) => editing?.gesture(resizeTo(zone, box))}
          onResizeEnd={(_, box) => {
            editing?.gesture(null);
            editing?.release(resizeTo(zone, box));
          }}
        />
      )}
      <ZoneNode
        zone={zone}
        selected={!!selected}
        editable={editable}
        toBoard={editing?.toBoard}
        onRelease={(edited) => editing?.release(edited)}
        onPreview={(edited) => editing?.gesture(edited)}
        onRemove={() => editing?.remove(zone.id)}
      />
    </div>
  );
}

export interface ZoneEditingOptions {
  tactical: TacticalStore;
  snapshot: TacticalSnapshot | null;
  clock: Clock;
}

/** The screen's zone edits: the buffer, and the zones to draw in place of the stored ones. */
export function useZoneEditing({
  tactical,
  snapshot,
  clock,
}: ZoneEditingOptions) {
  const [pending, setPending] = useState<TacticalZone | null>(null);
  const [dragged, setDragged] = useState<TacticalZone | null>(null);
  const live = useRef(snapshot);
  live.current = snapshot;
  const buffer = useMemo(
    () =>
      new ZoneEditBuffer({
        commit: (zone, expectedRevision) =>
          tactical.updateZone(
            live.current?.boardId ?? "",
            zone,
            expectedRevision,
          ),
        liveRevision: (id) =>
          live.current?.zones.find((z) => z.id === id)?.revision,
        preview: setPending,
        setTimeout: (fn, ms) => clock.setTimeout(fn, ms),
        clearTimeout: (h) =>
          clock.clearTimeout(h as ReturnType<Clock["setTimeout"]>),
      }),
    [tactical, clock],
  );

  // A zone that leaves the board (or a board change) takes its pending edit with it.
  const shownIds = snapshot?.zones.map((z) => z.id).join("\n") ?? "";
  useEffect(() => {
    const ids = new Set(shownIds.split("\n"));
    if (pending && !ids.has(pending.id)) buffer.cancel();
    if (dragged && !ids.has(dragged.id)) setDragged(null);
  }, [shownIds, pending, dragged, buffer]);
  useEffect(() => () => buffer.cancel(), [buffer, snapshot?.boardId]);

  const stored = (id: string) =>
    live.current?.zones.find((z) => z.id === id) ?? null;

  /** The zone as the canvas draws it. */
  const shown = useCallback(
    (zone: TacticalZone): TacticalZone =>
      dragged?.id === zone.id
        ? dragged
        : pending?.id === zone.id
          ? pending
          : zone,
    [pending, dragged],
  );

  const release = (edited: TacticalZone) => {
    const zone = stored(edited.id);
    if (zone) void buffer.release(edited, zone);
  };

  /** A dragged zone node, at its new top-left. */
  const moved = (zoneId: string, position: Point) => {
    const zone = stored(zoneId);
    if (!zone) return;
    const from = buffer.current(zone);
    const next = moveTo(from, {
      x: Math.round(position.x),
      y: Math.round(position.y),
    });
    if (next.x !== from.x || next.y !== from.y) void buffer.release(next, zone);
  };

  return {
    buffer,
    shown,
    release,
    moved,
    gesture: setDragged,
  };
}
