/** Analytics as the section shows them: the server's figures, formatted, and the period and policy rules. */
import { isList, isObject } from "../server/domain";
import { wholeIn } from "../training/model";
import { num, text } from "../records";

export interface Label {
  key: string;
  args: Record<string, unknown>;
}

export interface Metric {
  key: string;
  value: number | null;
  unit: string;
  reason: string;
  cohort: number;
  n: number;
  definition: Label | null;
}

export function toLabel(v: unknown): Label | null {
  if (!isObject(v) || typeof v.key !== "string") return null;
  return { key: v.key, args: isObject(v.args) ? v.args : {} };
}

export function toMetric(v: unknown): Metric {
  const o = isObject(v) ? v : {};
  return {
    key: text(o.key),
    value:
      typeof o.value === "number" && Number.isFinite(o.value) ? o.value : null,
    unit: text(o.unit),
    reason: text(o.reason),
    cohort: num(o.cohort),
    n: num(o.n),
    definition: toLabel(o.definition),
  };
}

export const metricsOf = (v: unknown): Metric[] =>
  isList(v) ? v.map(toMetric) : [];

/** A figure as the cards show it. */
export function formatMetric(value: number | null, unit: string): string {
  if (value === null) return "—";
  switch (unit) {
    case "ratio":
      return `${Math.round(value * 100)}%`;
    case "hours":
      return `${value.toFixed(1)} h`;
    case "minutes":
      return `${Math.round(value)} min`;
    default:
      return Number.isInteger(value) ? String(value) : value.toFixed(1);
  }
}

export type Rights = { manage: boolean; view: boolean };

export function rightsOf(has: (capability: string) => boolean): Rights {
  const manage = has("administrator") || has("manageServer");
  return { manage, view: manage || has("manageOperations") };
}

const day = (ms: number) => new Date(ms).toISOString().slice(0, 10);

/** The last 90 days up to today, as UTC dates. */
export const defaultPeriod = (now: number) => ({
  from: day(now - 90 * 86_400_000),
  to: day(now),
});

export const periodParams = (p: { from: string; to: string }) => ({
  from: `${p.from}T00:00:00Z`,
  to: `${p.to}T23:59:59Z`,
});

export const minCohortOf = (typed: string) => wholeIn(typed, 1, 1000);
export const retentionOf = (typed: string) => wholeIn(typed, 0, 3650);
