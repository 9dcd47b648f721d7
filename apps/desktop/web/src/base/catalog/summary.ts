/** The one-line summary of a catalogue entity, used in lists and the picker. */
type Obj = Record<string, unknown>;

const shown = (v: unknown) =>
  v !== undefined && v !== null && v !== "" && typeof v !== "object";

function pick(
  summary: Obj,
  members: readonly string[],
  format: Record<string, (v: unknown) => string> = {},
): string[] {
  const parts: string[] = [];
  for (const m of members) {
    const v = summary[m];
    if (!shown(v)) continue;
    parts.push(format[m] ? format[m](v) : String(v));
  }
  return parts;
}

const ITEM_KINDS = new Set(["component", "weapon", "armor", "item"]);

export function summaryLine(kind: string, summary: Obj): string {
  let parts: string[];
  switch (kind) {
    case "ship":
    case "vehicle":
      parts = pick(
        summary,
        ["role", "cargoCapacityScu", "crewMin", "crewMax"],
        {
          cargoCapacityScu: (v) => `${v} SCU`,
          crewMin: (v) => `crew ${v}`,
          crewMax: (v) => `–${v}`,
        },
      );
      // The crew reads as a range: "crew 2 · –4" becomes "crew 2–4".
      return parts.join(" · ").replace(/ · –/g, "–");
    case "commodity":
      parts = pick(summary, ["commodityKind", "tier"], {
        tier: (v) => `tier ${v}`,
      });
      break;
    case "location":
      parts = pick(summary, ["locationType", "parentName", "systemName"]);
      break;
    case "starmap_object":
      parts = pick(summary, ["objectType", "designation", "systemName"]);
      break;
    case "mission":
      parts = pick(summary, ["missionGiver", "rewardScope", "rewardMin"], {
        rewardMin: (v) => `${v} aUEC`,
      });
      break;
    default:
      if (ITEM_KINDS.has(kind)) {
        parts = pick(summary, ["itemType", "subType", "size", "grade"], {
          size: (v) => `S ${v}`,
        });
      } else {
        parts = Object.entries(summary)
          .filter(([, v]) => shown(v))
          .slice(0, 3)
          .map(([k, v]) => `${k} ${v}`);
      }
  }
  return parts.join(" · ");
}
