/**
 * A template made concrete: the placeholder values filled in and the board
 * requests it takes, in the order they are sent, with the sentence the
 * preview shows for each.
 */
import {
  DEFAULT_PRIORITY,
  DEFAULT_WING_COLOR,
  DEFAULT_ZONE_HEIGHT,
  DEFAULT_ZONE_WIDTH,
  type MissionTemplate,
  type Point,
  type TemplateObjective,
  type TemplatePlaceholder,
  type TemplateRoute,
  type TemplateUnit,
  type TemplateWing,
  type TemplateZone,
  isPoint,
  listOf,
  shown,
  singlePlaceholder,
  subjectOf,
  substitute,
  textOf,
  unitRefOf,
  validate,
} from "./document";

export type PlaceholderValue = string | Point;
export type PlaceholderValues = Readonly<Record<string, PlaceholderValue>>;

export type PlanSubject =
  | { kind: "mission" }
  | { kind: "unit"; ref: string }
  | { kind: "wing"; ref: string };

export type TemplatePlanStep =
  | { kind: "createBoard"; name: string }
  | { kind: "setBriefing"; text: string }
  | { kind: "createWing"; ref: string; name: string; color: string }
  | {
      kind: "createUnit";
      ref: string;
      callsign: string;
      at: Point;
      wingRef: string | null;
    }
  | {
      kind: "createZone";
      label: string;
      areaType: string;
      at: Point;
      width: number;
      height: number;
    }
  | {
      kind: "createObjective";
      label: string;
      priority: number;
      assignWingRef: string | null;
      assignUnitRef: string | null;
    }
  | { kind: "createOrder"; text: string }
  | {
      kind: "createRoute";
      subject: PlanSubject;
      routeKind: string;
      waypoints: Point[];
    }
  | { kind: "setPhase"; phase: string };

export type PlanResult =
  { ok: true; steps: TemplatePlanStep[] } | { ok: false; message: string };

class PlanFailure extends Error {}

const pointText = (p: Point) => `(${p.x}, ${p.y})`;

/** The board requests a template makes with these values, or why it cannot. */
export function plan(
  doc: MissionTemplate,
  values: PlaceholderValues,
  boardName?: string,
): PlanResult {
  const checked = validate(doc);
  if (!checked.ok)
    return {
      ok: false,
      message: `invalid template: ${checked.errors.join("; ")}`,
    };
  const valueOf = (key: string): PlaceholderValue | null => {
    const v = values[key];
    if (typeof v === "string") return v.trim();
    return isPoint(v) ? v : null;
  };
  for (const p of listOf<TemplatePlaceholder>(doc.placeholders)) {
    const v = valueOf(p.key);
    if (p.required && (v === null || v === ""))
      return { ok: false, message: `missing required placeholder: ${p.key}` };
  }
  const text = (t: unknown) =>
    substitute(textOf(t), (key) => {
      const v = valueOf(key);
      if (v === null) return null;
      return typeof v === "string" ? v : pointText(v);
    });
  const point = (where: string, at: unknown): Point => {
    if (isPoint(at)) return { x: at.x, y: at.y };
    const key = singlePlaceholder(textOf(at)) ?? "";
    const v = valueOf(key);
    if (!isPoint(v))
      throw new PlanFailure(
        `${where}: point placeholder {{${key}}} not supplied`,
      );
    return { x: v.x, y: v.y };
  };

  const steps: TemplatePlanStep[] = [];
  try {
    const override = boardName?.trim();
    steps.push({ kind: "createBoard", name: override || text(doc.name) });
    if (textOf(doc.briefing))
      steps.push({ kind: "setBriefing", text: text(doc.briefing) });
    for (const w of listOf<TemplateWing>(doc.wings))
      steps.push({
        kind: "createWing",
        ref: shown(w.ref),
        name: text(w.name),
        color: textOf(w.color) || DEFAULT_WING_COLOR,
      });
    for (const u of listOf<TemplateUnit>(doc.units)) {
      const ref = unitRefOf(u);
      steps.push({
        kind: "createUnit",
        ref,
        callsign: text(u.callsign),
        at: point(`unit ${ref}`, u.at),
        wingRef: u.wingRef ?? null,
      });
    }
    for (const z of listOf<TemplateZone>(doc.zones))
      steps.push({
        kind: "createZone",
        label: text(z.label),
        areaType: z.areaType,
        at: point(`zone ${shown(z.label)}`, z.at),
        width: typeof z.width === "number" ? z.width : DEFAULT_ZONE_WIDTH,
        height: typeof z.height === "number" ? z.height : DEFAULT_ZONE_HEIGHT,
      });
    for (const o of listOf<TemplateObjective>(doc.objectives))
      steps.push({
        kind: "createObjective",
        label: text(o.label),
        priority:
          typeof o.priority === "number" ? o.priority : DEFAULT_PRIORITY,
        assignWingRef: o.assignWingRef ?? null,
        assignUnitRef: o.assignUnitRef ?? null,
      });
    for (const o of listOf<{ text: string }>(doc.orders))
      steps.push({ kind: "createOrder", text: text(o.text) });
    listOf<TemplateRoute>(doc.routes).forEach((r, i) =>
      steps.push({
        kind: "createRoute",
        subject: subjectOf(r.subject) as PlanSubject,
        routeKind: r.kind,
        waypoints: r.waypoints.map((p, j) => point(`route ${i} wp ${j}`, p)),
      }),
    );
  } catch (error) {
    if (error instanceof PlanFailure)
      return { ok: false, message: error.message };
    throw error;
  }
  if (doc.startPhase !== undefined && doc.startPhase !== "planning")
    steps.push({ kind: "setPhase", phase: doc.startPhase });
  return { ok: true, steps };
}

/** The preview's sentence for a step. */
export function describeStep(step: TemplatePlanStep): string {
  switch (step.kind) {
    case "createBoard":
      return `Create board “${step.name}”`;
    case "setBriefing":
      return `Set the briefing (${step.text.length} chars)`;
    case "createWing":
      return `Create wing “${step.name}”`;
    case "createUnit":
      return `Create unit “${step.callsign}” at ${pointText(step.at)}${
        step.wingRef ? ` in wing ${step.wingRef}` : ""
      }`;
    case "createZone":
      return `Create ${step.areaType} zone “${step.label}” at ${pointText(
        step.at,
      )} ${step.width}×${step.height}`;
    case "createObjective":
      return `Create objective “${step.label}” (P ${step.priority})${
        step.assignUnitRef
          ? ` → unit ${step.assignUnitRef}`
          : step.assignWingRef
            ? ` → wing ${step.assignWingRef}`
            : ""
      }`;
    case "createOrder":
      return `Issue order “${step.text}”`;
    case "createRoute": {
      const s = step.subject;
      const whose = s.kind === "mission" ? "the mission" : `${s.kind} ${s.ref}`;
      return `Plot ${step.routeKind} route (${step.waypoints.length} waypoints) for ${whose}`;
    }
    case "setPhase":
      return `Start in phase “${step.phase}”`;
  }
}

// ---- the dialog's fields -------------------------------------------------------

export const TEXT_FIELD_MAX = 120;
export const POINT_FIELD_MAX = 8;
export const BOARD_NAME_MAX = 60;

/** What the user typed for a placeholder: one text, or x and y. */
export type FieldInput = string | { x: string; y: string };

/**
 * The placeholder values the fields hold, or every problem with them. An
 * optional point left blank is simply not given.
 */
export function collectValues(
  placeholders: readonly TemplatePlaceholder[],
  fields: Readonly<Record<string, FieldInput>>,
): { values: Record<string, PlaceholderValue>; problems: string[] } {
  const values: Record<string, PlaceholderValue> = {};
  const problems: string[] = [];
  for (const p of placeholders) {
    const field = fields[p.key];
    if (p.kind === "point") {
      const x = (typeof field === "object" ? field.x : "").trim();
      const y = (typeof field === "object" ? field.y : "").trim();
      if (!x && !y) {
        if (p.required) problems.push(`{{${p.key}}}: a point is required`);
        continue;
      }
      const nx = x ? Number(x) : NaN;
      const ny = y ? Number(y) : NaN;
      if (!Number.isFinite(nx) || !Number.isFinite(ny)) {
        problems.push(`{{${p.key}}}: both x and y must be numbers`);
        continue;
      }
      values[p.key] = { x: nx, y: ny };
      continue;
    }
    const text = (typeof field === "string" ? field : "").trim();
    if (!text && p.required) problems.push(`{{${p.key}}}: a value is required`);
    else if (text) values[p.key] = text;
  }
  return { values, problems };
}
