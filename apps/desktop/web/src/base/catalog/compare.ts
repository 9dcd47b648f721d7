/** The compare list (at most three entities) and its table. */
import type { Entity } from "./model";

export const COMPARE_MAX = 3;

/** The newest three; an entity already listed stays where it is. */
export function addToCompare(
  list: readonly Entity[],
  entity: Entity,
): Entity[] {
  if (list.some((e) => e.id === entity.id)) return [...list];
  return [...list, entity].slice(-COMPARE_MAX);
}

export interface CompareRow {
  field: string;
  values: string[];
  differs: boolean;
}

export const fieldText = (v: unknown): string =>
  v === undefined || v === null
    ? "—"
    : Array.isArray(v)
      ? v
          .map((x) => (typeof x === "object" ? JSON.stringify(x) : String(x)))
          .join(", ")
      : typeof v === "object"
        ? JSON.stringify(v)
        : String(v);

/** One row per field any of them has, sorted; a missing value is "—". */
export function compareRows(list: readonly Entity[]): CompareRow[] {
  const fields = [
    ...new Set(list.flatMap((e) => Object.keys(e.fields))),
  ].sort();
  return fields.map((field) => {
    const values = list.map((e) => fieldText(e.fields[field]));
    return { field, values, differs: new Set(values).size > 1 };
  });
}
