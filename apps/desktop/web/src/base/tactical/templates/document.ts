/**
 * Mission templates, version 1: a portable description of a starting board
 * with named placeholders for what changes per mission. This module reads a
 * document and says everything wrong with it at once, so an author fixes a
 * file in one pass.
 */
import { isObject } from "../../records";
import { PHASES } from "../model";

export interface Point {
  x: number;
  y: number;
}
/** A position: literal, or exactly one point placeholder. */
export type TemplatePoint = Point | string;

export interface TemplatePlaceholder {
  key: string;
  kind: string;
  required?: boolean;
}
export interface TemplateWing {
  ref: string;
  name: string;
  color?: string;
}
export interface TemplateUnit {
  ref?: string;
  callsign: string;
  at: TemplatePoint;
  wingRef?: string;
}
export interface TemplateZone {
  label: string;
  areaType: string;
  at: TemplatePoint;
  width?: number;
  height?: number;
}
export interface TemplateObjective {
  label: string;
  priority?: number;
  assignWingRef?: string;
  assignUnitRef?: string;
}
export type RouteSubject =
  "mission" | { unitRef: string } | { wingRef: string };
export interface TemplateRoute {
  subject: RouteSubject;
  kind: string;
  waypoints: TemplatePoint[];
}

export interface MissionTemplate {
  templateVersion: number;
  id: string;
  name: string;
  briefing?: string;
  placeholders?: TemplatePlaceholder[];
  wings?: TemplateWing[];
  units?: TemplateUnit[];
  zones?: TemplateZone[];
  objectives?: TemplateObjective[];
  orders?: { text: string }[];
  routes?: TemplateRoute[];
  startPhase?: string;
}

export const AREA_TYPES = [
  "attack",
  "rally",
  "staging",
  "danger",
  "extraction",
] as const;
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
] as const;
export const DEFAULT_WING_COLOR = "#22d3ee";
export const DEFAULT_ZONE_WIDTH = 260;
export const DEFAULT_ZONE_HEIGHT = 180;
export const DEFAULT_PRIORITY = 3;

/**
 * What one template may hold. Generous for real boards (a few hundred units),
 * small enough that reading, checking and previewing a hostile file stays
 * quick: a file beyond any of them is refused before anything else is read.
 */
export const TEMPLATE_LIMITS = {
  characters: 1_000_000,
  placeholders: 100,
  wings: 100,
  units: 500,
  zones: 200,
  objectives: 200,
  orders: 200,
  routes: 300,
  waypoints: 200,
} as const;

const PLACEHOLDER = /\{\{([A-Za-z0-9_.-]+)\}\}/g;
const SINGLE_PLACEHOLDER = /^\{\{([A-Za-z0-9_.-]+)\}\}$/;

export { isObject };
export const isPoint = (v: unknown): v is Point =>
  isObject(v) && Number.isFinite(v.x) && Number.isFinite(v.y);

/** The entries of a list, or none when the key holds something else. */
export const listOf = <T>(v: unknown): T[] =>
  Array.isArray(v) ? (v.filter(isObject) as T[]) : [];
export const textOf = (v: unknown): string => (typeof v === "string" ? v : "");

/** A value as an error line shows it: text as it is, anything else as JSON, cut short. */
export function shown(v: unknown): string {
  if (typeof v === "string") return v;
  let text: string;
  try {
    text = JSON.stringify(v) ?? String(v);
  } catch {
    text = String(v);
  }
  return text.length > 60 ? `${text.slice(0, 59)}…` : text;
}

/** Every count over its limit; a document with any is not examined further. */
export function sizeProblems(doc: MissionTemplate): string[] {
  const problems: string[] = [];
  const over = (what: string, n: number, max: number) => {
    if (n > max) problems.push(`too many ${what}: ${n} (at most ${max})`);
  };
  const length = (v: unknown) => (Array.isArray(v) ? v.length : 0);
  over("placeholders", length(doc.placeholders), TEMPLATE_LIMITS.placeholders);
  over("wings", length(doc.wings), TEMPLATE_LIMITS.wings);
  over("units", length(doc.units), TEMPLATE_LIMITS.units);
  over("zones", length(doc.zones), TEMPLATE_LIMITS.zones);
  over("objectives", length(doc.objectives), TEMPLATE_LIMITS.objectives);
  over("orders", length(doc.orders), TEMPLATE_LIMITS.orders);
  over("routes", length(doc.routes), TEMPLATE_LIMITS.routes);
  if (Array.isArray(doc.routes))
    doc.routes.forEach((r, i) => {
      if (isObject(r))
        over(
          `waypoints in route ${i}`,
          length(r.waypoints),
          TEMPLATE_LIMITS.waypoints,
        );
    });
  return problems;
}

/** Every placeholder key a text names, in order. */
export const placeholdersIn = (text: string): string[] =>
  [...text.matchAll(PLACEHOLDER)].map((m) => m[1]);

/** The key of a text that is exactly one placeholder, else null. */
export const singlePlaceholder = (text: string): string | null =>
  SINGLE_PLACEHOLDER.exec(text)?.[1] ?? null;

/** Each placeholder replaced by what `value` gives for its key; kept when it gives null. */
export const substitute = (
  text: string,
  value: (key: string) => string | null,
): string =>
  text.replace(PLACEHOLDER, (whole, key: string) => value(key) ?? whole);

export const unitRefOf = (u: TemplateUnit) =>
  textOf(u.ref) || textOf(u.callsign);

export const isPhase = (v: unknown) =>
  typeof v === "string" && (PHASES as readonly string[]).includes(v);

export type SubjectKind =
  | { kind: "mission" }
  | { kind: "unit"; ref: string }
  | { kind: "wing"; ref: string }
  | { kind: "unknown" };

export function subjectOf(subject: unknown): SubjectKind {
  if (subject === "mission") return { kind: "mission" };
  if (isObject(subject)) {
    if (typeof subject.unitRef === "string")
      return { kind: "unit", ref: subject.unitRef };
    if (typeof subject.wingRef === "string")
      return { kind: "wing", ref: subject.wingRef };
  }
  return { kind: "unknown" };
}

export interface Validation {
  ok: boolean;
  errors: string[];
}

/** Every problem of a document; it is valid when there is none. */
export function validate(doc: MissionTemplate): Validation {
  const oversized = sizeProblems(doc);
  if (oversized.length) return { ok: false, errors: oversized };
  const errors: string[] = [];
  if (doc.templateVersion !== 1)
    errors.push(`unsupported templateVersion ${shown(doc.templateVersion)}`);
  if (!textOf(doc.id) || !textOf(doc.name))
    errors.push("id and name are required");

  const kinds = new Map<string, string>();
  for (const p of listOf<TemplatePlaceholder>(doc.placeholders)) {
    kinds.set(textOf(p.key), textOf(p.kind));
    if (p.kind !== "text" && p.kind !== "point")
      errors.push(`placeholder ${shown(p.key)}: unknown kind ${shown(p.kind)}`);
  }

  const checkText = (where: string, text: string) => {
    for (const key of placeholdersIn(text))
      if (!kinds.has(key))
        errors.push(`${where}: placeholder {{${key}}} is not declared`);
  };
  const checkPoint = (where: string, at: unknown) => {
    if (isPoint(at)) return;
    const key = typeof at === "string" ? singlePlaceholder(at) : null;
    if (key === null) {
      errors.push(
        `${where}: a point must be {x,y} or a single {{point-placeholder}}`,
      );
      return;
    }
    const kind = kinds.get(key);
    if (kind === undefined)
      errors.push(`${where}: placeholder {{${key}}} is not declared`);
    else if (kind !== "point")
      errors.push(
        `${where}: {{${key}}} is a ${kind} placeholder used as a point`,
      );
  };

  checkText("briefing", textOf(doc.briefing));

  const wings = new Set<string>();
  for (const w of listOf<TemplateWing>(doc.wings)) {
    if (wings.has(w.ref)) errors.push(`wings: duplicate ref ${shown(w.ref)}`);
    wings.add(w.ref);
  }
  const units = new Set<string>();
  for (const u of listOf<TemplateUnit>(doc.units)) {
    const ref = unitRefOf(u);
    if (units.has(ref)) errors.push(`units: duplicate ref ${ref}`);
    units.add(ref);
    if (u.wingRef !== undefined && !wings.has(u.wingRef))
      errors.push(`unit ${ref}: unknown wingRef ${shown(u.wingRef)}`);
    checkPoint(`unit ${ref}`, u.at);
  }

  for (const z of listOf<TemplateZone>(doc.zones)) {
    if (!(AREA_TYPES as readonly string[]).includes(z.areaType))
      errors.push(
        `zone ${shown(z.label)}: unknown areaType ${shown(z.areaType)}`,
      );
    checkPoint(`zone ${shown(z.label)}`, z.at);
  }

  for (const o of listOf<TemplateObjective>(doc.objectives)) {
    const where = `objective ${shown(o.label)}`;
    checkText(where, textOf(o.label));
    if (o.assignWingRef !== undefined && o.assignUnitRef !== undefined)
      errors.push(`${where}: assign to a unit OR a wing, not both`);
    if (o.assignWingRef !== undefined && !wings.has(o.assignWingRef))
      errors.push(`${where}: unknown wingRef ${shown(o.assignWingRef)}`);
    if (o.assignUnitRef !== undefined && !units.has(o.assignUnitRef))
      errors.push(`${where}: unknown unitRef ${shown(o.assignUnitRef)}`);
  }

  listOf<TemplateRoute>(doc.routes).forEach((r, i) => {
    if (!(ROUTE_KINDS as readonly string[]).includes(r.kind))
      errors.push(`route ${i}: unknown kind ${shown(r.kind)}`);
    const subject = subjectOf(r.subject);
    if (subject.kind === "unit" && !units.has(subject.ref))
      errors.push(`route ${i}: unknown unitRef ${subject.ref}`);
    else if (subject.kind === "wing" && !wings.has(subject.ref))
      errors.push(`route ${i}: unknown wingRef ${subject.ref}`);
    else if (subject.kind === "unknown")
      errors.push(`route ${i}: unknown subject`);
    const points = Array.isArray(r.waypoints) ? r.waypoints : [];
    if (points.length < 2)
      errors.push(`route ${i}: needs at least 2 waypoints`);
    points.forEach((p, j) => checkPoint(`route ${i} wp ${j}`, p));
  });

  if (doc.startPhase !== undefined && !isPhase(doc.startPhase))
    errors.push(`unknown startPhase ${shown(doc.startPhase)}`);
  return { ok: errors.length === 0, errors };
}

export type Parsed =
  { ok: true; document: MissionTemplate } | { ok: false; errors: string[] };

/** A template file's text read as a document, or what is wrong with it. */
export function parse(text: string): Parsed {
  if (text.length > TEMPLATE_LIMITS.characters)
    return {
      ok: false,
      errors: [
        `too large: ${text.length} characters (at most ${TEMPLATE_LIMITS.characters})`,
      ],
    };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    return {
      ok: false,
      errors: [`not valid JSON: ${(error as Error).message}`],
    };
  }
  if (!isObject(value))
    return { ok: false, errors: ["not a template: expected a JSON object"] };
  const document = value as unknown as MissionTemplate;
  const { ok, errors } = validate(document);
  return ok ? { ok: true, document } : { ok: false, errors };
}

/** The file a document is saved as: its id without "tpl.", two-space JSON and a final line feed. */
export function templateFile(doc: MissionTemplate): {
  name: string;
  text: string;
} {
  const id = textOf(doc.id);
  const base = (id.startsWith("tpl.") ? id.slice(4) : id).replace(
    /[/\\]/g,
    "-",
  );
  return {
    name: `${base || "template"}.json`,
    text: `${JSON.stringify(doc, null, 2)}\n`,
  };
}
