/**
 * The board screen as plain code: which tool holds the pointer, what is
 * selected, which menus and editors are open, and whether the board shown
 * may be edited at all. The views read it by slice and change it only
 * through `dispatch`, so the rules live here, once, and are checked without
 * drawing anything.
 *
 * A replay is a mode of its own: while the past is shown, every command that
 * would start an edit is refused here, whatever a view offers.
 */
import { can, type TacticalAuthority } from "../authority";
import type { TacticalSnapshot } from "../model";

export type Point = { x: number; y: number };

/** A graphic being placed: a marker (of an objective or none) or a boundary. */
export interface GraphicPlacing {
  graphic: "marker" | "boundary";
  refId: string;
}

/** What the pointer does on the canvas. */
export type ToolMode =
  | { kind: "none" }
  | { kind: "route"; unitId: string; routeKind: string; wingId?: string }
  | { kind: "sketch" }
  | { kind: "measure" }
  | { kind: "zone"; areaType: string }
  | { kind: "merge"; routeId: string }
  | { kind: "graphic"; placing: GraphicPlacing };

/** One end of a measurement: a unit (followed as it moves) or a point. */
export type MeasureEnd = { unitId: string } | Point;

/** The board as it was after event `seq`, shown in place of the live one. */
export interface ReplayView {
  boardId: string;
  seq: number;
  snapshot: TacticalSnapshot;
}

export type PenLayer = "mission" | "personal" | "wing";
export interface Layers {
  mission: boolean;
  personal: boolean;
  wing: boolean;
}

export interface TPlusEdit {
  routeId: string;
  waypointId: string;
  text: string;
}
export interface Naming {
  kind: "new" | "rename";
  text: string;
}
export interface AlertDraft {
  category: string;
  message: string;
}

export interface BoardScreenState {
  /** The board the screen shows (or is opening). */
  boardId: string | null;
  online: boolean;
  authority: TacticalAuthority | null;
  /** The briefing lock is on and this member may not lift it. */
  lockedForMe: boolean;
  replay: ReplayView | null;
  mode: ToolMode;
  /** The kind a new route is drawn as. */
  routeKind: string;
  /** The points of the route, sketch or zone being drawn. */
  draft: Point[];
  ends: readonly MeasureEnd[];
  selectedRouteId: string | null;
  headerMenu: string | null;
  shortcuts: boolean;
  templatesOpen: boolean;
  tPlus: TPlusEdit | null;
  naming: Naming | null;
  alert: AlertDraft | null;
  broadcast: string | null;
  callout: string;
  callsign: string;
  penLayer: PenLayer;
  sketchColor: string;
  layers: Layers;
  linkKind: string;
  deleteArmed: boolean;
}

export type BoardScreenCommand =
  // The world the screen stands in.
  | {
      type: "context";
      online: boolean;
      authority: TacticalAuthority | null;
      lockedForMe: boolean;
    }
  | { type: "openBoard"; boardId: string | null }
  | { type: "replay"; replay: ReplayView | null }
  // The pointer's tools.
  | { type: "drawRoute"; unitId: string; wingId?: string; routeKind?: string }
  | { type: "routeKind"; routeKind: string }
  | { type: "sketch" }
  | { type: "measure" }
  | { type: "drawZone"; areaType: string }
  | { type: "merge"; routeId: string }
  | { type: "placeGraphic"; placing: GraphicPlacing }
  | { type: "toggle"; tool: "route" | "sketch" | "measure"; unitId?: string }
  | { type: "endMode" }
  | { type: "draft"; points: Point[] }
  | { type: "addDraftPoint"; point: Point }
  | { type: "measureEnd"; end: MeasureEnd }
  // Selection.
  | { type: "selectRoute"; id: string | null }
  // Menus, dialogs and editors.
  | { type: "toggleMenu"; name: string }
  | { type: "closeMenu" }
  | { type: "shortcuts"; open?: boolean }
  | { type: "templates"; open: boolean }
  | { type: "editTPlus"; edit: TPlusEdit | null }
  | { type: "naming"; naming: Naming | null }
  | { type: "alert"; alert: AlertDraft | null }
  | { type: "broadcast"; text: string | null }
  | { type: "callout"; text: string }
  | { type: "callsign"; text: string }
  | { type: "penLayer"; layer: PenLayer }
  | { type: "sketchColor"; color: string }
  | { type: "layers"; layers: Layers }
  | { type: "linkKind"; kind: string }
  | { type: "armDelete"; armed: boolean };

/** The commands that lead to a write on the board shown. */
const EDITS: ReadonlySet<BoardScreenCommand["type"]> = new Set([
  "drawRoute",
  "sketch",
  "drawZone",
  "merge",
  "placeGraphic",
  "addDraftPoint",
  "editTPlus",
  "alert",
  "broadcast",
  "callout",
  "callsign",
  "armDelete",
] satisfies BoardScreenCommand["type"][]);

/** What the screen may do now, from its mode, the connection and the member's authority. */
export interface BoardScreenCapabilities {
  replaying: boolean;
  /** Writes may reach the board shown (online, not a replay). */
  canEdit: boolean;
  /** Not a replay and not held by a lock this member may not lift. */
  readOnly: boolean;
  /** The member holds `capability` and the board may be edited. */
  may(capability: string): boolean;
  /** The member holds `capability`, whatever the board's state. */
  holds(capability: string): boolean;
  /** The catalogue key of the reason edits are refused, or null. */
  readOnlyReason: string | null;
}

export const REPLAY_REASON = "tactical.reason.readOnly";

export function capabilitiesOf(s: BoardScreenState): BoardScreenCapabilities {
  const replaying = !!s.replay && s.replay.boardId === s.boardId;
  const readOnly = replaying || s.lockedForMe;
  const canEdit = s.online && !replaying;
  const holds = (c: string) => can(s.authority, c);
  return {
    replaying,
    canEdit,
    readOnly,
    holds,
    may: (c) => canEdit && !readOnly && holds(c),
    readOnlyReason: replaying ? REPLAY_REASON : null,
  };
}

export function initialScreenState(
  o: { linkKind?: string; online?: boolean } = {},
): BoardScreenState {
  return {
    boardId: null,
    online: o.online ?? true,
    authority: null,
    lockedForMe: false,
    replay: null,
    mode: NONE,
    routeKind: "movement",
    draft: [],
    ends: [],
    selectedRouteId: null,
    headerMenu: null,
    shortcuts: false,
    templatesOpen: false,
    tPlus: null,
    naming: null,
    alert: null,
    broadcast: null,
    callout: "",
    callsign: "",
    penLayer: "mission",
    sketchColor: SKETCH_COLORS[0],
    layers: { mission: true, personal: true, wing: true },
    linkKind: o.linkKind === "buddy" ? "buddy" : "command",
    deleteArmed: false,
  };
}

export const SKETCH_COLORS = [
  "#facc15",
  "#f87171",
  "#4ade80",
  "#22d3ee",
  "#e879f9",
] as const;

const NONE: ToolMode = { kind: "none" };

/** What a board's change leaves behind: nothing of the last board's work. */
const cleared = (s: BoardScreenState): BoardScreenState => ({
  ...s,
  mode: NONE,
  draft: [],
  ends: [],
  selectedRouteId: null,
  tPlus: null,
  headerMenu: null,
  callout: "",
  broadcast: null,
  alert: null,
  naming: null,
});

/** The edits a replay leaves no room for. */
const editsDropped = (s: BoardScreenState): BoardScreenState => ({
  ...s,
  mode: s.mode.kind === "measure" ? s.mode : NONE,
  draft: [],
  tPlus: null,
  alert: null,
  broadcast: null,
  callout: "",
  naming: s.naming?.kind === "rename" ? null : s.naming,
  deleteArmed: false,
});

const withMode = (s: BoardScreenState, mode: ToolMode): BoardScreenState => ({
  ...s,
  mode,
  draft: [],
  ends: mode.kind === "measure" ? [] : s.ends,
});

/** The next state after `c`; an edit the state does not allow leaves it as it is. */
export function reduceScreen(
  s: BoardScreenState,
  c: BoardScreenCommand,
): BoardScreenState {
  if (EDITS.has(c.type) && !capabilitiesOf(s).canEdit) {
    // Closing an editor is never an edit.
    const closing =
      (c.type === "editTPlus" && !c.edit) ||
      (c.type === "alert" && !c.alert) ||
      (c.type === "broadcast" && c.text === null) ||
      (c.type === "armDelete" && !c.armed);
    if (!closing) return s;
  }
  switch (c.type) {
    case "context": {
      if (
        s.online === c.online &&
        s.authority === c.authority &&
        s.lockedForMe === c.lockedForMe
      )
        return s;
      return {
        ...s,
        online: c.online,
        authority: c.authority,
        lockedForMe: c.lockedForMe,
      };
    }
    case "openBoard":
      return { ...cleared(s), boardId: c.boardId, deleteArmed: false };
    case "replay": {
      const next = { ...s, replay: c.replay };
      return capabilitiesOf(next).replaying ? editsDropped(next) : next;
    }
    case "drawRoute":
      return withMode(s, {
        kind: "route",
        unitId: c.unitId,
        routeKind: c.routeKind ?? s.routeKind,
        ...(c.wingId ? { wingId: c.wingId } : {}),
      });
    case "routeKind":
      return {
        ...s,
        routeKind: c.routeKind,
        mode:
          s.mode.kind === "route"
            ? { ...s.mode, routeKind: c.routeKind }
            : s.mode,
      };
    case "sketch":
      return withMode(s, { kind: "sketch" });
    case "measure":
      return withMode(s, { kind: "measure" });
    case "drawZone":
      return withMode(s, { kind: "zone", areaType: c.areaType });
    case "merge":
      return withMode(s, { kind: "merge", routeId: c.routeId });
    case "placeGraphic":
      return withMode(s, { kind: "graphic", placing: c.placing });
    case "toggle": {
      if (s.mode.kind === c.tool)
        return c.tool === "measure"
          ? { ...withMode(s, NONE), ends: [] }
          : withMode(s, NONE);
      if (c.tool === "route")
        return reduceScreen(s, { type: "drawRoute", unitId: c.unitId ?? "" });
      return reduceScreen(s, { type: c.tool });
    }
    case "endMode":
      return s.mode.kind === "none" && s.draft.length === 0
        ? s
        : {
            ...withMode(s, NONE),
            ends: s.mode.kind === "measure" ? [] : s.ends,
          };
    case "draft":
      return { ...s, draft: c.points };
    case "addDraftPoint":
      return s.mode.kind === "route"
        ? { ...s, draft: [...s.draft, c.point] }
        : s;
    case "measureEnd":
      return s.mode.kind === "measure"
        ? { ...s, ends: s.ends.length >= 2 ? [c.end] : [...s.ends, c.end] }
        : s;
    case "selectRoute":
      return s.selectedRouteId === c.id ? s : { ...s, selectedRouteId: c.id };
    case "toggleMenu":
      return {
        ...s,
        headerMenu: s.headerMenu === c.name ? null : c.name,
      };
    case "closeMenu":
      return s.headerMenu === null ? s : { ...s, headerMenu: null };
    case "shortcuts":
      return { ...s, shortcuts: c.open ?? !s.shortcuts };
    case "templates":
      return { ...s, templatesOpen: c.open };
    case "editTPlus":
      return { ...s, tPlus: c.edit };
    case "naming":
      // A replayed board is not renamed; a new board is another board.
      if (c.naming?.kind === "rename" && !capabilitiesOf(s).canEdit) return s;
      return { ...s, naming: c.naming };
    case "alert":
      return { ...s, alert: c.alert };
    case "broadcast":
      return { ...s, broadcast: c.text };
    case "callout":
      return { ...s, callout: c.text };
    case "callsign":
      return { ...s, callsign: c.text };
    case "penLayer":
      return { ...s, penLayer: c.layer };
    case "sketchColor":
      return { ...s, sketchColor: c.color };
    case "layers":
      return { ...s, layers: c.layers };
    case "linkKind":
      return { ...s, linkKind: c.kind };
    case "armDelete":
      return s.deleteArmed === c.armed ? s : { ...s, deleteArmed: c.armed };
  }
}

/** The screen's one state, its commands and its listeners. */
export class BoardScreenController {
  private state: BoardScreenState;
  private caps: { of: BoardScreenState; caps: BoardScreenCapabilities };
  private readonly listeners = new Set<() => void>();

  constructor(initial: BoardScreenState = initialScreenState()) {
    this.state = initial;
    this.caps = { of: initial, caps: capabilitiesOf(initial) };
  }

  getState = (): BoardScreenState => this.state;

  /** The capabilities of the current state, the same object while it stands. */
  capabilities = (): BoardScreenCapabilities => {
    if (this.caps.of !== this.state)
      this.caps = { of: this.state, caps: capabilitiesOf(this.state) };
    return this.caps.caps;
  };

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  dispatch = (command: BoardScreenCommand): void => {
    const next = reduceScreen(this.state, command);
    if (next === this.state) return;
    this.state = next;
    for (const l of [...this.listeners]) l();
  };
}
