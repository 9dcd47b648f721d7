/**
 * A board written as a version-1 template. What a template cannot hold is
 * an error when dropping it would change the mission (a circle zone, a
 * labelled waypoint) and a warning when it is only the board's current state
 * (a unit's status, a route's priority). The output is sorted so the same
 * board always gives the same file.
 */
import type { TacticalSnapshot } from "../model";
import { slug } from "../methods";
import {
  type MissionTemplate,
  type RouteSubject,
  type TemplateObjective,
  type TemplateRoute,
  type TemplateUnit,
  type TemplateWing,
  type TemplateZone,
  validate,
} from "./document";

export type ExportResult =
  | { ok: true; document: MissionTemplate; warnings: string[] }
  | { ok: false; errors: string[]; warnings: string[] };

const str = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" ? v : 0);
const byKeys =
  <T>(...keys: ((t: T) => string | number)[]) =>
  (a: T, b: T): number => {
    for (const key of keys) {
      const x = key(a);
      const y = key(b);
      if (x < y) return -1;
      if (x > y) return 1;
    }
    return 0;
  };

/** The n-th repeat of a name (n from 2) is told apart as name#n. */
function refsFor(names: readonly string[]): string[] {
  const seen = new Map<string, number>();
  return names.map((name) => {
    const n = (seen.get(name) ?? 0) + 1;
    seen.set(name, n);
    return n === 1 ? name : `${name}#${n}`;
  });
}

export const templateId = (boardName: string) => {
  const s = slug(boardName);
  return `tpl.${s === "item" && !/[a-z0-9]/i.test(boardName) ? "untitled" : s}`;
};

export function exportBoard(snapshot: TacticalSnapshot): ExportResult {
  const errors: string[] = [];
  const warnings: string[] = [];

  const wings = [...snapshot.wings].sort(
    byKeys(
      (w) => str(w.name),
      (w) => str(w.color),
    ),
  );
  const wingRefs = new Map<string, string>();
  refsFor(wings.map((w) => str(w.name))).forEach((ref, i) =>
    wingRefs.set(wings[i].id, ref),
  );
  const wingOfUnit = new Map<string, string>();
  for (const w of wings)
    for (const member of w.memberIds ?? [])
      if (!wingOfUnit.has(member))
        wingOfUnit.set(member, wingRefs.get(w.id) ?? "");

  const units = [...snapshot.units].sort(
    byKeys(
      (u) => str(u.callsign),
      (u) => num(u.x),
      (u) => num(u.y),
    ),
  );
  const unitRefs = new Map<string, string>();
  refsFor(units.map((u) => str(u.callsign))).forEach((ref, i) =>
    unitRefs.set(units[i].id, ref),
  );
  const templateUnits: TemplateUnit[] = units.map((u) => {
    const ref = unitRefs.get(u.id) ?? "";
    const callsign = str(u.callsign);
    if (u.role !== "member")
      warnings.push(
        `unit ${callsign}: role "${u.role}" is not templatable in v1 (dropped)`,
      );
    if (u.status !== "ready")
      warnings.push(
        `unit ${callsign}: status "${u.status}" is runtime state (dropped)`,
      );
    const wingRef = wingOfUnit.get(u.id);
    return {
      ...(ref !== callsign ? { ref } : {}),
      callsign,
      at: { x: num(u.x), y: num(u.y) },
      ...(wingRef !== undefined ? { wingRef } : {}),
    };
  });

  const zones: TemplateZone[] = [...snapshot.zones]
    .sort(
      byKeys(
        (z) => str(z.label),
        (z) => str(z.areaType),
        (z) => num(z.x),
        (z) => num(z.y),
      ),
    )
    .map((z) => {
      if (z.shape !== "rect")
        errors.push(
          `zone ${z.label}: shape "${z.shape}" is not representable in template v1 (rect only)`,
        );
      return {
        label: str(z.label),
        areaType: str(z.areaType),
        at: { x: num(z.x), y: num(z.y) },
        width: num(z.width),
        height: num(z.height),
      };
    });

  const objectives: TemplateObjective[] = [...snapshot.objectives]
    .sort(
      byKeys(
        (o) => num(o.priority),
        (o) => str(o.label),
      ),
    )
    .map((o) => {
      const label = str(o.label);
      const out: TemplateObjective = { label, priority: num(o.priority) };
      const unitId = str(o.assignedUnitId);
      const wingId = str(o.assignedWingId);
      if (unitId) {
        const ref = unitRefs.get(unitId);
        if (ref === undefined)
          errors.push(
            `objective ${label}: assigned unit ${unitId} is not on the board`,
          );
        else out.assignUnitRef = ref;
      } else if (wingId) {
        const ref = wingRefs.get(wingId);
        if (ref === undefined)
          errors.push(
            `objective ${label}: assigned wing ${wingId} is not on the board`,
          );
        else out.assignWingRef = ref;
      }
      return out;
    });

  const orders = snapshot.orders
    .map((o) => str(o.text))
    .sort(byKeys((t) => t))
    .map((text) => ({ text }));

  const routes = snapshot.routes.map((r) => {
    let subject: RouteSubject = "mission";
    let ownerMissing: string | null = null;
    if (r.unitId) {
      const ref = unitRefs.get(r.unitId);
      if (ref === undefined) ownerMissing = `unit ${r.unitId}`;
      else subject = { unitRef: ref };
    } else if (r.wingId) {
      const ref = wingRefs.get(r.wingId);
      if (ref === undefined) ownerMissing = `wing ${r.wingId}`;
      else subject = { wingRef: ref };
    }
    const label = `route ${
      subject === "mission"
        ? "mission"
        : "unitRef" in subject
          ? `unit:${subject.unitRef}`
          : `wing:${subject.wingRef}`
    } (${r.kind})`;
    if (ownerMissing)
      errors.push(`${label}: owner ${ownerMissing} is not on the board`);
    r.waypoints.forEach((w, i) => {
      if (str(w.label))
        errors.push(
          `${label} wp ${i}: label "${str(w.label)}" is not representable in template v1`,
        );
      if (str(w.notes))
        errors.push(
          `${label} wp ${i}: notes are not representable in template v1`,
        );
      if (w.type !== undefined && w.type !== "regular")
        errors.push(
          `${label} wp ${i}: type "${String(w.type)}" is not representable in template v1`,
        );
    });
    if (r.priority !== undefined && r.priority !== 3)
      warnings.push(
        `${label}: priority ${String(r.priority)} cannot be templated in v1 (instantiates at 3)`,
      );
    if (r.visibility !== undefined && r.visibility !== "all")
      warnings.push(
        `${label}: visibility "${String(r.visibility)}" cannot be templated in v1 (instantiates as "all")`,
      );
    const route: TemplateRoute = {
      subject,
      kind: r.kind,
      waypoints: r.waypoints.map((w) => ({ x: num(w.x), y: num(w.y) })),
    };
    return route;
  });
  const subjectRank = (s: RouteSubject) =>
    s === "mission" ? 0 : "unitRef" in s ? 1 : 2;
  const subjectRef = (s: RouteSubject) =>
    s === "mission" ? "" : "unitRef" in s ? s.unitRef : s.wingRef;
  routes.sort(
    byKeys<TemplateRoute>(
      (r) => subjectRank(r.subject),
      (r) => subjectRef(r.subject),
      (r) => r.kind,
      (r) => r.waypoints.length,
      (r) => num((r.waypoints[0] as { x?: number } | undefined)?.x),
      (r) => num((r.waypoints[0] as { y?: number } | undefined)?.y),
    ),
  );

  const board = snapshot.board;
  const name = str(board.name);
  const templateWings: TemplateWing[] = wings.map((w) => ({
    ref: wingRefs.get(w.id) ?? "",
    name: str(w.name),
    color: str(w.color),
  }));
  const document: MissionTemplate = {
    templateVersion: 1,
    id: templateId(name),
    name,
    ...(str(board.briefing) ? { briefing: str(board.briefing) } : {}),
    ...(templateWings.length ? { wings: templateWings } : {}),
    ...(templateUnits.length ? { units: templateUnits } : {}),
    ...(zones.length ? { zones } : {}),
    ...(objectives.length ? { objectives } : {}),
    ...(orders.length ? { orders } : {}),
    ...(routes.length ? { routes } : {}),
    ...(board.phase !== "planning" ? { startPhase: board.phase } : {}),
  };
  errors.push(...validate(document).errors);
  return errors.length
    ? { ok: false, errors, warnings }
    : { ok: true, document, warnings };
}
