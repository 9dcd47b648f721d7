/** The participant's reported state: fields, observations and adapters. */

export const TELEMETRY_FIELDS = [
  "operationalState",
  "location",
  "currentAsset",
  "loadout",
  "fuelPct",
  "ammoPct",
  "hullPct",
  "position",
] as const;
export type TelemetryField = (typeof TELEMETRY_FIELDS)[number];

export type Capabilities = Record<TelemetryField, boolean>;

export const capabilities = (...fields: TelemetryField[]): Capabilities =>
  Object.fromEntries(
    TELEMETRY_FIELDS.map((f) => [f, fields.includes(f)]),
  ) as Capabilities;

export type ObservationSource = "manual" | "adapter" | "replay" | "simulated";

export interface PositionValue {
  x: number;
  y: number;
  z?: number;
  frameId?: string;
  headingDeg?: number | null;
  accuracyM?: number | null;
  confidence?: number;
}

export interface Observation {
  field: string;
  value: unknown;
  observedAt: string;
  seq: number;
  source: ObservationSource;
  adapterId: string;
  adapterVersion: string;
}

export type Sink = (observation: Observation) => unknown;

export interface TelemetryAdapter {
  id: string;
  version: string;
  game: string;
  capabilities: Capabilities;
  start(sink: Sink): void;
  stop(): void;
  health(): string;
}

/** The clock and timers a telemetry part runs on; tests pass their own. */
export interface Clock {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
}

export const systemClock: Clock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
};

const FRAME = /^(space|planetary|local):[A-Za-z0-9_.-]{1,96}$/;
export const isFrameId = (v: unknown): v is string =>
  typeof v === "string" && FRAME.test(v);

export const FRAMES: readonly { id: string; label: string }[] = [
  { id: "space:stanton", label: "Stanton (space)" },
  { id: "space:pyro", label: "Pyro (space)" },
  { id: "planetary:stanton.hurston", label: "Hurston" },
  { id: "planetary:stanton.crusader", label: "Crusader" },
  { id: "planetary:stanton.crusader.daymar", label: "Daymar" },
  { id: "planetary:stanton.crusader.yela", label: "Yela" },
  { id: "planetary:stanton.crusader.cellin", label: "Cellin" },
  { id: "planetary:stanton.arccorp", label: "ArcCorp" },
  { id: "planetary:stanton.microtech", label: "microTech" },
];
