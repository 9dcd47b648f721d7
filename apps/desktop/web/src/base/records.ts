/** Checks for values read from JSON: records from the server, the host or storage. */

/** A JSON object: not null, not a list. */
export const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

export const isList = (v: unknown): v is unknown[] => Array.isArray(v);

/** The texts of a list; anything else is an empty list. */
export const texts = (v: unknown): string[] =>
  isList(v) ? v.filter((x): x is string => typeof x === "string") : [];
