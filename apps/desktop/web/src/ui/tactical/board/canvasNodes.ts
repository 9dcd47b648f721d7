/**
 * The canvas's nodes and edges from the board copy, built so that a change
 * to one unit, zone or link gives new objects for that one only. The canvas
 * compares nodes by identity: a board of hundreds of units stays smooth under
 * a stream of remote moves only when the untouched ones come back unchanged.
 */
import type { Edge, Node } from "@xyflow/react";
import {
  type MutableRefObject,
  useEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import type {
  TacticalSnapshot,
  TacticalUnit,
  TacticalZone,
} from "../../../base/tactical/model";
import {
  doneCount,
  unitColor,
  waypointsOf,
  roleGlyph,
} from "../../../base/tactical/screen";
import type { ZoneEditing } from "./boardZones";
import { useI18n } from "../../context";
import { shapeNameKey } from "../../../base/tactical/zones/names";
import { onFontsArrived, unitBox, unitFonts } from "./unitSize";
import {
  type LinkEdgeType,
  type UnitData,
  type UnitNodeType,
  type ZoneNodeType,
  zoneBox,
} from "./nodes";

export type UnitActions = Pick<UnitData, "onStatus" | "onRole" | "onRemove">;

type Progress = UnitData["progress"];

/** Each unit's wing colour and route progress, from one pass over wings and routes. */
function unitLookups(snapshot: TacticalSnapshot) {
  // The first wing listing a unit is its wing, as the lists are ordered.
  const wingOf = new Map<string, TacticalSnapshot["wings"][number]>();
  for (const w of snapshot.wings)
    for (const id of w.memberIds ?? []) if (!wingOf.has(id)) wingOf.set(id, w);
  // The first route naming the unit or its wing is the one whose progress shows.
  const byUnit = new Map<string, number>();
  const byWing = new Map<string, number>();
  snapshot.routes.forEach((r, i) => {
    if (r.unitId && !byUnit.has(r.unitId)) byUnit.set(r.unitId, i);
    if (r.wingId && !byWing.has(r.wingId)) byWing.set(r.wingId, i);
  });
  const progressOf = (u: TacticalUnit): Progress => {
    const wing = wingOf.get(u.id);
    const a = byUnit.get(u.id) ?? Infinity;
    const b = wing ? (byWing.get(wing.id) ?? Infinity) : Infinity;
    const at = Math.min(a, b);
    if (at === Infinity) return null;
    const wps = waypointsOf(snapshot.routes[at]);
    return { done: doneCount(wps), total: wps.length };
  };
  return {
    colorOf: (u: TacticalUnit) => wingOf.get(u.id)?.color || unitColor(u.id),
    progressOf,
  };
}

const sameProgress = (a: Progress, b: Progress) =>
  a === b || (!!a && !!b && a.done === b.done && a.total === b.total);

/**
 * Zone nodes beneath unit nodes, each one reused from the last build while
 * what it draws is the same.
 */
export function useBoardNodes({
  snapshot,
  readOnly,
  unitEditable = true,
  unitRemovable = true,
  zonesEditable,
  shownZone,
  editing,
  actions,
}: {
  snapshot: TacticalSnapshot | null;
  readOnly: boolean;
  /** Whether the caller may edit and move units, and delete them. */
  unitEditable?: boolean;
  unitRemovable?: boolean;
  zonesEditable: boolean;
  shownZone(zone: TacticalZone): TacticalZone;
  editing: MutableRefObject<ZoneEditing | null>;
  /** Kept for the screen's life: node data never changes for a new callback. */
  actions: UnitActions;
}): Node[] {
  const built = useRef(new Map<string, Node>());
  const { t, locale } = useI18n();
  const builtIn = useRef(locale);
  // Sized before the page's fonts arrived, every unit is sized again once
  // they have, or a callsign drawn in them could be cut.
  const [fontsIn, setFontsIn] = useState(0);
  useEffect(() => onFontsArrived(() => setFontsIn((n) => n + 1)), []);
  const builtWith = useRef(fontsIn);
  return useMemo(() => {
    // Nodes carry their names and sizes: another language or font makes
    // every one anew.
    const relabel = builtIn.current !== locale || builtWith.current !== fontsIn;
    builtIn.current = locale;
    builtWith.current = fontsIn;
    const last = relabel ? new Map<string, Node>() : built.current;
    const next = new Map<string, Node>();
    if (!snapshot) {
      built.current = next;
      return [];
    }
    const { colorOf, progressOf } = unitLookups(snapshot);
    const zones = snapshot.zones.map((stored) => {
      const zone = shownZone(stored);
      const id = `zone:${zone.id}`;
      const old = last.get(id) as ZoneNodeType | undefined;
      const node: ZoneNodeType =
        old && old.data.zone === zone && old.draggable === zonesEditable
          ? old
          : (() => {
              const box = zoneBox(zone);
              return {
                id,
                type: "zone",
                position: { x: box.x, y: box.y },
                // A zone is drawn at its box's size and has no link handles:
                // told both, the canvas shows it without measuring it first.
                measured: { width: box.width, height: box.height },
                handles: [],
                data: { zone, width: box.width, height: box.height, editing },
                draggable: zonesEditable,
                connectable: false,
                zIndex: -1,
                ariaLabel: t("zone.node.name", {
                  label: zone.label || t("zone.node.unlabelled"),
                  shape: t(shapeNameKey(zone.shape, zone.sides)).toLowerCase(),
                }),
              };
            })();
      next.set(id, node);
      return node;
    });
    let fonts: ReturnType<typeof unitFonts> | undefined;
    const units = snapshot.units.map((unit) => {
      const color = colorOf(unit);
      const progress = progressOf(unit);
      const old = last.get(unit.id) as UnitNodeType | undefined;
      const node: UnitNodeType =
        old &&
        old.data.unit === unit &&
        old.data.color === color &&
        old.data.readOnly === readOnly &&
        old.data.editable === unitEditable &&
        old.data.removable === unitRemovable &&
        sameProgress(old.data.progress, progress)
          ? old
          : (() => {
              // A move keeps the unit's texts, and so its size.
              const sized =
                old &&
                old.data.unit.callsign === unit.callsign &&
                old.data.unit.role === unit.role &&
                old.data.readOnly === readOnly &&
                sameProgress(old.data.progress, progress);
              const box = sized
                ? {
                    width: old.data.width,
                    height: old.data.height,
                    handles: old.handles ?? [],
                  }
                : unitBox((fonts ??= unitFonts()), {
                    role: roleGlyph(unit.role),
                    callsign: unit.callsign,
                    progress:
                      progress && `⇢ ${progress.done}/${progress.total}`,
                    removable: !readOnly,
                  });
              return {
                id: unit.id,
                type: "unit",
                position: { x: unit.x, y: unit.y },
                // Told its size and handles, the canvas need not measure it.
                measured: { width: box.width, height: box.height },
                handles: box.handles,
                draggable: !readOnly && unitEditable,
                ariaLabel: t("tac.unit.node", { callsign: unit.callsign }),
                data: {
                  unit,
                  color,
                  progress,
                  readOnly,
                  editable: unitEditable,
                  removable: unitRemovable,
                  width: box.width,
                  height: box.height,
                  ...actions,
                },
              };
            })();
      next.set(unit.id, node);
      return node;
    });
    built.current = next;
    return [...zones, ...units] as Node[];
  }, [
    snapshot,
    readOnly,
    unitEditable,
    unitRemovable,
    zonesEditable,
    shownZone,
    editing,
    actions,
    t,
    locale,
    fontsIn,
  ]);
}

/** Link edges, each one reused while its link and the callsigns it names stay. */
export function useBoardEdges(snapshot: TacticalSnapshot | null): Edge[] {
  const built = useRef(new Map<string, LinkEdgeType>());
  const { t, locale } = useI18n();
  return useMemo(() => {
    const last = built.current;
    const next = new Map<string, LinkEdgeType>();
    built.current = next;
    if (!snapshot) return [];
    const callsigns = new Map<string, string>();
    for (const u of snapshot.units)
      if (!callsigns.has(u.id)) callsigns.set(u.id, u.callsign);
    const callsign = (id: string) => callsigns.get(id) ?? id;
    return snapshot.connections.map((l): LinkEdgeType => {
      const ariaLabel =
        l.kind === "buddy"
          ? t("tac.link.buddy", { a: callsign(l.fromId), b: callsign(l.toId) })
          : t("tac.link.command", {
              a: callsign(l.fromId),
              b: callsign(l.toId),
            });
      const old = last.get(l.id);
      const edge: LinkEdgeType =
        old &&
        old.source === l.fromId &&
        old.target === l.toId &&
        old.data?.kind === l.kind &&
        old.ariaLabel === ariaLabel
          ? old
          : {
              id: l.id,
              type: "link",
              source: l.fromId,
              target: l.toId,
              sourceHandle: "out",
              targetHandle: "in",
              data: { kind: l.kind },
              ariaLabel,
            };
      next.set(l.id, edge);
      return edge;
    });
    // The language is read through `t`; a new one must rename every link.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [snapshot, t, locale]);
}

/** The canvas element each shown one was made from. */
const madeFrom = new WeakMap<object, object>();

/**
 * The canvas's list for a new derived list: what the canvas measured,
 * selected and is dragging carries over, and an element whose derived source
 * did not change is handed back as the very same object. When none changed,
 * the shown list itself comes back: a new list would make the canvas take
 * in every element again, as it does on a unit move for the links.
 */
export function carryCanvasState<T extends Node | Edge>(
  shown: readonly T[],
  derived: readonly T[],
  carry: (made: T, shown: T) => T,
  unchanged: (made: T, shown: T) => boolean = () => true,
): T[] {
  const old = new Map(shown.map((n) => [n.id, n]));
  let same = shown.length === derived.length;
  const next = derived.map((made, i) => {
    const was = old.get(made.id);
    if (was && madeFrom.get(was) === made && unchanged(made, was)) {
      same &&= shown[i] === was;
      return was;
    }
    same = false;
    const carried = was ? carry(made, was) : made;
    madeFrom.set(carried, made);
    return carried;
  });
  return same ? (shown as T[]) : next;
}
