/**
 * Runs a plan as ordinary board requests, strictly one after another: each
 * step may need an id an earlier one returned. A step without a result stops
 * the run and leaves what was made so far in place.
 */
import type { TacticalMethod } from "../methods";
import type { TemplatePlanStep } from "./plan";

type Obj = Record<string, unknown>;

/** Sends one board request; its result, or null when there was none (refused, failed, offline). */
export interface TemplateConnection {
  request(method: TacticalMethod, args: Obj): Promise<unknown>;
}

export type InstantiateResult =
  | { ok: true; boardId: string }
  | { ok: false; message: string; boardId: string | null };

class StepFailed extends Error {}

const idOf = (result: unknown, key?: string): string | null => {
  if (typeof result !== "object" || result === null) return null;
  const holder = key ? ((result as Obj).op as Obj | undefined)?.[key] : result;
  const id = (holder as Obj | undefined)?.id;
  return typeof id === "string" && id ? id : null;
};

export async function instantiate(
  steps: readonly TemplatePlanStep[],
  connection: TemplateConnection,
  newId: () => string = () => crypto.randomUUID(),
): Promise<InstantiateResult> {
  let boardId: string | null = null;
  const wings = new Map<string, string>();
  const units = new Map<string, string>();
  const send = async (what: string, method: TacticalMethod, args: Obj) => {
    const result = await connection.request(method, { boardId, ...args });
    if (result === null || result === undefined) throw new StepFailed(what);
    return result;
  };
  const known = (map: Map<string, string>, ref: string, what: string) => {
    const id = map.get(ref);
    if (id === undefined) throw new StepFailed(what);
    return id;
  };
  try {
    for (const step of steps) {
      switch (step.kind) {
        case "createBoard": {
          const result = await connection.request("createBoard", {
            name: step.name,
          });
          boardId = idOf(result);
          if (!boardId) throw new StepFailed("createBoard");
          break;
        }
        case "setBriefing":
          await send("setBriefing", "setBriefing", { briefing: step.text });
          break;
        case "createWing": {
          const what = `createWing ${step.ref}`;
          const id = idOf(
            await send(what, "createWing", {
              name: step.name,
              color: step.color,
            }),
            "wing",
          );
          if (!id) throw new StepFailed(what);
          wings.set(step.ref, id);
          break;
        }
        case "createUnit": {
          const what = `createUnit ${step.ref}`;
          const id = idOf(
            await send(what, "createUnit", {
              callsign: step.callsign,
              x: step.at.x,
              y: step.at.y,
            }),
            "unit",
          );
          if (!id) throw new StepFailed(what);
          units.set(step.ref, id);
          if (step.wingRef !== null) {
            const wingWhat = `wing ${step.wingRef}`;
            await send(wingWhat, "assignUnitWing", {
              wingId: known(wings, step.wingRef, wingWhat),
              unitId: id,
            });
          }
          break;
        }
        case "createZone":
          await send(`createZone ${step.label}`, "createZone", {
            label: step.label,
            shape: "rect",
            areaType: step.areaType,
            x: step.at.x,
            y: step.at.y,
            width: step.width,
            height: step.height,
          });
          break;
        case "createObjective": {
          const what = `createObjective ${step.label}`;
          const id = idOf(
            await send(what, "createObjective", {
              label: step.label,
              status: "pending",
              priority: step.priority,
            }),
            "objective",
          );
          if (!id) throw new StepFailed(what);
          const assignWhat = `assignObjective ${step.label}`;
          if (step.assignUnitRef !== null)
            await send(assignWhat, "assignObjective", {
              id,
              assignedUnitId: known(units, step.assignUnitRef, assignWhat),
            });
          else if (step.assignWingRef !== null)
            await send(assignWhat, "assignObjective", {
              id,
              assignedWingId: known(wings, step.assignWingRef, assignWhat),
            });
          break;
        }
        case "createOrder":
          await send(`createOrder ${step.text}`, "createOrder", {
            text: step.text,
          });
          break;
        case "createRoute": {
          const s = step.subject;
          const what = `createRoute ${step.routeKind}`;
          const owner =
            s.kind === "unit"
              ? { unitId: known(units, s.ref, what) }
              : s.kind === "wing"
                ? { unitId: "", wingId: known(wings, s.ref, what) }
                : { unitId: "" };
          await send(what, "createRoute", {
            ...owner,
            kind: step.routeKind,
            color: "",
            waypoints: step.waypoints.map((p) => ({
              id: `wp-${newId()}`,
              x: p.x,
              y: p.y,
              label: "",
              type: "regular",
              status: "pending",
              notes: "",
              etaSeconds: null,
              completedBy: null,
              completedAt: null,
            })),
          });
          break;
        }
        case "setPhase":
          await send(`setPhase ${step.phase}`, "setPhase", {
            phase: step.phase,
          });
          break;
      }
    }
  } catch (error) {
    if (!(error instanceof StepFailed)) throw error;
    return {
      ok: false,
      message: `template instantiation failed at ${error.message}`,
      boardId,
    };
  }
  return boardId
    ? { ok: true, boardId }
    : {
        ok: false,
        message: "template instantiation failed at createBoard",
        boardId,
      };
}
