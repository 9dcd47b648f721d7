/**
 * Readers for values read from JSON: records from the server, the host or
 * storage. A field of the wrong kind reads as its fallback, never as another
 * type, so a view handed a record can trust every field it names.
 */

export type Obj = Record<string, unknown>;

/** A JSON object: not null, not a list. */
export const isObject = (v: unknown): v is Obj =>
  typeof v === "object" && v !== null && !Array.isArray(v);

export const isList = (v: unknown): v is unknown[] => Array.isArray(v);

/** The texts of a list; anything else is an empty list. */
export const texts = (v: unknown): string[] =>
  isList(v) ? v.filter((x): x is string => typeof x === "string") : [];

export const text = (v: unknown, fallback = ""): string =>
  typeof v === "string" ? v : fallback;

/** A text, or null for anything else (an absent or cleared field). */
export const textOrNull = (v: unknown): string | null =>
  typeof v === "string" ? v : null;

/** A finite number; NaN and the infinities cannot come from JSON, but from a reader's bug they could. */
export const num = (v: unknown, fallback = 0): number =>
  typeof v === "number" && Number.isFinite(v) ? v : fallback;

export const int = (v: unknown, fallback = 0): number =>
  Number.isSafeInteger(v) ? (v as number) : fallback;

export const bool = (v: unknown, fallback = false): boolean =>
  typeof v === "boolean" ? v : fallback;

/** An object, or an empty one. */
export const obj = (v: unknown): Obj => (isObject(v) ? v : {});

/** The items of a list that read as an item; anything else is an empty list. */
export function list<T>(v: unknown, item: (x: unknown) => T | null): T[] {
  if (!isList(v)) return [];
  const out: T[] = [];
  for (const x of v) {
    const read = item(x);
    if (read !== null) out.push(read);
  }
  return out;
}

/** The objects of a list. */
export const objects = (v: unknown): Obj[] =>
  isList(v) ? v.filter(isObject) : [];

/**
 * How a field of a record is read. "text?" and "num?" are fields that may be
 * absent: the wrong kind reads as absent.
 */
export type Field =
  | "text"
  | "text?"
  | "num?"
  | "textOrNull"
  | "num"
  | "int"
  | "bool"
  | "texts"
  | "objects"
  | ((v: unknown) => unknown);

type FieldType<F> = F extends "text"
  ? string
  : F extends "text?"
    ? string | undefined
    : F extends "num?"
      ? number | undefined
      : F extends "textOrNull"
        ? string | null
        : F extends "num" | "int"
          ? number
          : F extends "bool"
            ? boolean
            : F extends "texts"
              ? string[]
              : F extends "objects"
                ? Obj[]
                : F extends (v: unknown) => infer R
                  ? R
                  : never;

export type Shaped<S extends Record<string, Field>> = {
  -readonly [K in keyof S]: FieldType<S[K]>;
};

const READERS: Record<
  Exclude<Field, (v: unknown) => unknown>,
  (v: unknown) => unknown
> = {
  text: (v) => text(v),
  "text?": (v) => (typeof v === "string" ? v : undefined),
  "num?": (v) => (typeof v === "number" && Number.isFinite(v) ? v : undefined),
  textOrNull,
  num: (v) => num(v),
  int: (v) => int(v),
  bool: (v) => bool(v),
  texts,
  objects,
};

/**
 * A reader of one kind of record: the named fields read by their kind (the
 * wrong kind gives the kind's empty value), the other fields kept as they
 * came for whoever reads them with their own reader. Null for anything that
 * is not an object, or whose `key` field is not a text.
 */
export function shape<S extends Record<string, Field>>(
  spec: S,
  key: keyof S | null = "id",
): (v: unknown) => (Shaped<S> & Obj) | null {
  const entries = Object.entries(spec).map(
    ([name, f]) => [name, typeof f === "function" ? f : READERS[f]] as const,
  );
  return (v) => {
    if (!isObject(v)) return null;
    if (key !== null) {
      if (typeof v[key as string] !== "string") return null;
    }
    const out: Obj = { ...v };
    for (const [name, read] of entries) {
      const field = read(v[name]);
      if (field === undefined) delete out[name];
      else out[name] = field;
    }
    return out as Shaped<S> & Obj;
  };
}
