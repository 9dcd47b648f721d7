/** Market rows of an entity: best offers and how old an observation is. */
import { isList, isObject } from "../server/domain";
import { count } from "./model";
import { text } from "../records";

export interface PriceRow {
  id: string;
  providerId: string;
  kind: string;
  price: number;
  unit: string;
  quantity: number | null;
  terminalName: string;
  locationName: string;
  observedAt: string;
  patch: string;
}

export function priceAnswer(v: unknown): { rows: PriceRow[]; patch: string } {
  const a = isObject(v) ? v : {};
  const rows = (isList(a.rows) ? a.rows.filter(isObject) : []).map((r) => ({
    id: text(r.id),
    providerId: text(r.providerId),
    kind: text(r.kind),
    price: count(r.price),
    unit: text(r.unit),
    quantity: typeof r.quantity === "number" ? r.quantity : null,
    terminalName: text(r.terminalName),
    locationName: text(r.locationName),
    observedAt: text(r.observedAt),
    patch: text(r.patch),
  }));
  return { rows, patch: text(a.patch) };
}

/** The lowest buy price; the first row wins a tie. */
export function bestBuy(rows: readonly PriceRow[]): PriceRow | null {
  let best: PriceRow | null = null;
  for (const r of rows)
    if (r.kind === "buy" && (!best || r.price < best.price)) best = r;
  return best;
}

/** The highest sell price; the first row wins a tie. */
export function bestSell(rows: readonly PriceRow[]): PriceRow | null {
  let best: PriceRow | null = null;
  for (const r of rows)
    if (r.kind === "sell" && (!best || r.price > best.price)) best = r;
  return best;
}

/** Whole hours since the observation, never below 0; null when unreadable. */
export function ageHours(observedAt: string, now: number): number | null {
  const ms = Date.parse(observedAt);
  if (Number.isNaN(ms)) return null;
  return Math.max(0, Math.floor((now - ms) / 3_600_000));
}

export const STALE_HOURS = 168;

/** The message key and values of an age, and whether it is shown amber. */
export function ageLabel(hours: number | null): {
  key: string;
  values: Record<string, number>;
  stale: boolean;
} {
  if (hours === null)
    return { key: "catalog.prices.observedUnknown", values: {}, stale: true };
  const stale = hours > STALE_HOURS;
  if (hours < 48)
    return { key: "catalog.prices.observedHours", values: { h: hours }, stale };
  return {
    key: "catalog.prices.observedDays",
    values: { d: Math.floor(hours / 24) },
    stale,
  };
}

/** The providers the rows name, each once, sorted. */
export const rowSources = (rows: readonly PriceRow[]): string[] =>
  [...new Set(rows.map((r) => r.providerId).filter(Boolean))].sort();
