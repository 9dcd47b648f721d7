/**
 * Mission Control's view of the status hub: the state it shows (the live
 * one, or a built-in placeholder until the server sends one), the timeline
 * and the values the two commander forms send.
 */
import { isObject, text } from "../records";

export interface ControlMetric {
  key: string;
  label: string;
  value: number | string;
  unit: string;
}

export interface ControlEntity {
  id: string;
  label: string;
  kind: string;
  health: string;
  detail: string;
}

export interface ControlModule {
  module: string;
  name: string;
  health: string;
  generatedAt: string;
  metrics: ControlMetric[];
  entities: ControlEntity[];
}

export interface ControlState {
  generatedAt: string;
  overall: string;
  modules: ControlModule[];
}

export interface ControlEvent {
  seq: number;
  at: string;
  module: string;
  kind: string;
  summary: string;
}

const PLACEHOLDER_AT = "2026-07-09T22:21:18.124Z";

const metric = (key: string, label: string): ControlMetric => ({
  key,
  label,
  value: 0,
  unit: "",
});

const placeholderModule = (
  module: string,
  name: string,
  metrics: ControlMetric[],
  entities: ControlEntity[],
): ControlModule => ({
  module,
  name,
  health: "unknown",
  generatedAt: PLACEHOLDER_AT,
  metrics,
  entities,
});

/** What Mission Control shows before the server's hub state arrives. */
export function placeholderHub(): ControlState {
  return {
    generatedAt: PLACEHOLDER_AT,
    overall: "unknown",
    modules: [
      placeholderModule(
        "commander",
        "Commander",
        [
          metric("squadrons", "Squadrons"),
          metric("operations", "Active operations"),
          metric("pilots", "Connected pilots"),
        ],
        [
          {
            id: "example-squadron",
            label: "Squadron Alpha",
            kind: "squadron",
            health: "unknown",
            detail: "example — awaiting live feed (ADR-0016 Tier 2)",
          },
        ],
      ),
      placeholderModule(
        "studio",
        "Studio",
        [metric("sessions", "Active AI sessions")],
        [
          {
            id: "example-session",
            label: "Briefing assistant",
            kind: "ai_session",
            health: "unknown",
            detail: "example — awaiting live feed",
          },
        ],
      ),
      placeholderModule(
        "corvalen",
        "Corvalen",
        [
          metric("servers", "Connected servers"),
          metric("voice_rooms", "Active voice rooms"),
          metric("users", "Connected users"),
        ],
        [],
      ),
      placeholderModule("vault", "Vault", [], []),
    ],
  };
}

/** A server hub state as Mission Control reads it; null for no state. */
export function readControlState(raw: unknown): ControlState | null {
  if (!isObject(raw) || !Array.isArray(raw.modules)) return null;
  const list = <T>(v: unknown, read: (o: Record<string, unknown>) => T): T[] =>
    Array.isArray(v) ? v.filter(isObject).map(read) : [];
  return {
    generatedAt: text(raw.generatedAt),
    overall: text(raw.overall) || "unknown",
    modules: list(raw.modules, (m) => ({
      module: text(m.module),
      name: text(m.name) || text(m.module),
      health: text(m.health) || "unknown",
      generatedAt: text(m.generatedAt),
      metrics: list(m.metrics, (x) => ({
        key: text(x.key),
        label: text(x.label) || text(x.key),
        value: typeof x.value === "number" ? x.value : text(x.value),
        unit: text(x.unit),
      })),
      entities: list(m.entities, (e) => ({
        id: text(e.id),
        label: text(e.label) || text(e.id),
        kind: text(e.kind),
        health: text(e.health) || "unknown",
        detail: text(e.detail),
      })),
    })),
  };
}

export const HEALTHS = ["operational", "degraded", "down"] as const;
export const healthOf = (h: string) =>
  (HEALTHS as readonly string[]).includes(h) ? h : "unknown";

/** The newest 30 events first. */
export function timeline(events: readonly unknown[]): ControlEvent[] {
  return events
    .filter(isObject)
    .slice(-30)
    .reverse()
    .map((e) => {
      const op = isObject(e.op) ? e.op : {};
      return {
        seq: typeof e.seq === "number" ? e.seq : 0,
        at: text(e.at),
        module: text(e.module),
        kind: text(e.kind) || text(op.type),
        summary: text(e.summary),
      };
    });
}

/** The time part of an RFC 3339 text (characters 12 to 19), or "—". */
export function timeOf(at: string): string {
  return at.length >= 19 ? at.slice(11, 19) : "—";
}

/** The date part of an RFC 3339 text. */
export const dateOf = (at: string) => at.slice(0, 10);

/** Pilots: digits only, a whole number, 0 when empty. */
export function pilotsValue(entry: string): number {
  const digits = entry.replace(/\D/g, "");
  return digits === "" ? 0 : Number.parseInt(digits, 10);
}
