// Checks what a board request carries, field by field, the way a real server
// does: a missing field, a wrong JSON kind or a value outside its set is a
// 400 naming the field; unknown members are ignored. Nothing is evaluated.
import { badRequest } from "./errors.mjs";

const kindOf = (v) =>
  v === null ? "null" : Array.isArray(v) ? "list" : typeof v;

// A field rule: (value, name) → the value to use. `fallback` (when given) is
// what a missing or null field becomes; without it the field is required.
function rule(check, fallback) {
  return (value, name) => {
    if (value === undefined || value === null) {
      if (fallback !== undefined) return structuredClone(fallback);
      throw badRequest(`${name}: required`);
    }
    return check(value, name);
  };
}

export function text({ max = 200, min = 0, fallback } = {}) {
  return rule((v, name) => {
    if (typeof v !== "string")
      throw badRequest(`${name}: expected text, got ${kindOf(v)}`);
    if (v.length > max) throw badRequest(`${name}: at most ${max} characters`);
    if (v.trim().length < min) throw badRequest(`${name}: must not be empty`);
    return v;
  }, fallback);
}

export const id = (options) => text({ min: 1, max: 120, ...options });

export function oneOf(values, { fallback } = {}) {
  return rule((v, name) => {
    if (!values.includes(v))
      throw badRequest(
        `${name}: one of ${values.map((x) => JSON.stringify(x)).join(", ")}`,
      );
    return v;
  }, fallback);
}

export function number({
  min = -1e9,
  max = 1e9,
  integer = false,
  fallback,
} = {}) {
  return rule((v, name) => {
    if (typeof v !== "number" || !Number.isFinite(v))
      throw badRequest(`${name}: expected a number, got ${kindOf(v)}`);
    if (integer && !Number.isInteger(v))
      throw badRequest(`${name}: expected a whole number`);
    if (v < min || v > max)
      throw badRequest(`${name}: between ${min} and ${max}`);
    return v;
  }, fallback);
}

export const int = (options) => number({ integer: true, ...options });

export function bool({ fallback } = {}) {
  return rule((v, name) => {
    if (typeof v !== "boolean")
      throw badRequest(`${name}: expected true or false, got ${kindOf(v)}`);
    return v;
  }, fallback);
}

// A flat coordinate list x0, y0, x1, y1, …
export function points({ minPairs = 0, maxPairs = 5000, fallback } = {}) {
  return rule((v, name) => {
    if (!Array.isArray(v))
      throw badRequest(`${name}: expected a list, got ${kindOf(v)}`);
    if (v.length % 2 !== 0) throw badRequest(`${name}: x and y in pairs`);
    if (v.length / 2 < minPairs)
      throw badRequest(`${name}: at least ${minPairs} points`);
    if (v.length / 2 > maxPairs)
      throw badRequest(`${name}: at most ${maxPairs} points`);
    v.forEach((n, i) => {
      if (typeof n !== "number" || !Number.isFinite(n))
        throw badRequest(`${name}[${i}]: expected a number`);
    });
    return [...v];
  }, fallback);
}

// A list whose items each pass `item` (an object shape or a rule).
export function list(item, { max = 1000, fallback } = {}) {
  const check = typeof item === "function" ? item : object(item);
  return rule((v, name) => {
    if (!Array.isArray(v))
      throw badRequest(`${name}: expected a list, got ${kindOf(v)}`);
    if (v.length > max) throw badRequest(`${name}: at most ${max} items`);
    return v.map((x, i) => check(x, `${name}[${i}]`));
  }, fallback);
}

export function object(shape, { fallback } = {}) {
  return rule((v, name) => {
    if (kindOf(v) !== "object")
      throw badRequest(`${name}: expected an object, got ${kindOf(v)}`);
    return checkShape(shape, v, `${name}.`);
  }, fallback);
}

function checkShape(shape, value, prefix = "") {
  const out = {};
  for (const [key, check] of Object.entries(shape)) {
    const v = check(value[key], `${prefix}${key}`);
    if (v !== undefined) out[key] = v;
  }
  return out;
}

// A field that may be left out: absent stays absent.
export const optional = (check) => (v, name) =>
  v === undefined ? undefined : check(v, name);

// The params of one request against its shape; null params count as {}.
export function checkParams(shape, params) {
  if (params !== null && params !== undefined && kindOf(params) !== "object") {
    throw badRequest(`params: expected an object, got ${kindOf(params)}`);
  }
  return checkShape(shape, params ?? {});
}
