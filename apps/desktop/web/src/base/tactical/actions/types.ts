/**
 * The shapes every tactical action shares: what it acts on, what it is
 * given when it runs, and how it says whether it can.
 */
import type { TacticalAuthority } from "../authority";
import type { TacticalMethod } from "../methods";
import type { TacticalSnapshot, WorkingStroke } from "../model";

export const TARGET_KINDS = [
  "unit",
  "route",
  "waypoint",
  "zone",
  "stroke",
  "workingStroke",
  "objective",
  "connection",
  "canvas",
] as const;
export type TargetKind = (typeof TARGET_KINDS)[number];

export interface ActionTarget {
  kind: TargetKind;
  /** The board's id for the canvas. */
  id: string;
  /** A waypoint's route. */
  routeId?: string;
}

/** What actions send requests through: the board store. */
export interface ActionConnection {
  send(name: TacticalMethod, args: Record<string, unknown>): Promise<unknown>;
}

/** What the board screen lets actions start; a missing hook makes the action say so. */
export interface ActionUi {
  startRouteDraw?(subject: { unitId: string }): void;
  selectRoute?(id: string | null): void;
  startMergeRoute?(routeId: string): void;
  promptWaypointEta?(routeId: string, waypointId: string): void;
}

export interface ActionContext {
  boardId: string;
  /** The board as shown (a replay while replaying). */
  snapshot: TacticalSnapshot;
  targets: ActionTarget[];
  selectedUnitIds: string[];
  /** Board coordinates of the gesture, when there was one. */
  point?: { x: number; y: number };
  /** Online and not replaying. */
  canEdit: boolean;
  /** The caller's authority once read; null allows everything. */
  authority: TacticalAuthority | null;
  connection: ActionConnection;
  ui: ActionUi;
  /** The caller's working strokes, for the actions on them. */
  workingStrokes?: WorkingStroke[];
}

export type ActionResult =
  { ok: true; message?: string } | { ok: false; message: string };

export type Confirmation = "always" | "lowPrecisionSurfaces";

export interface TacticalAction {
  id: string;
  objectKinds: readonly string[];
  label: string;
  group: string;
  order: number;
  targeting?: "multi";
  capability?: string | readonly string[];
  destructive?: boolean;
  confirmation?: Confirmation;
  defaultHotkey?: string;
  icon?: string;
  isVisible(ctx: ActionContext): boolean;
  isEnabled(ctx: ActionContext): boolean;
  disabledReason(ctx: ActionContext): string;
  execute(ctx: ActionContext): ActionResult | Promise<ActionResult>;
}

/** The names shown for target kinds and route kinds (menu headers, the radial centre, pickers). */
export const KIND_LABELS: Readonly<Record<string, string>> = {
  unit: "Unit",
  route: "Route",
  waypoint: "Waypoint",
  zone: "Zone",
  stroke: "Sketch",
  workingStroke: "Working sketch",
  objective: "Objective",
  incident: "Accountability",
  casualty: "Casualty",
  resource: "Resource",
  connection: "Link",
  canvas: "Canvas",
  command: "Command",
  buddy: "Buddy",
  movement: "Movement",
  assault: "Assault",
  recon: "Recon",
  escort: "Escort",
  extraction: "Extraction",
  fallback: "Fallback",
  patrol: "Patrol",
  search: "Search",
  supply: "Supply",
  medical: "Medical",
  air: "Air",
  armor: "Armor",
  artillery: "Artillery",
  holding: "Holding",
};

export const kindLabel = (kind: string) => KIND_LABELS[kind] ?? kind;

/** The catalogue key of a kind's name; kinds without one show as themselves. */
export const kindLabelKey = (kind: string) =>
  KIND_LABELS[kind] ? `tactical.kind.${kind}` : null;

export const ROUTE_KINDS = [
  "movement",
  "assault",
  "recon",
  "escort",
  "extraction",
  "fallback",
  "patrol",
  "search",
  "supply",
  "medical",
  "air",
  "armor",
  "artillery",
  "holding",
] as const;
