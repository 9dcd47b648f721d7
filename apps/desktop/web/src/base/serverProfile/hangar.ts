/** The hangar's records and the asset form's rules. */
import { isList, isObject } from "../server/domain";
import type { Hit } from "../catalog/model";
import { num, text } from "../records";

type Obj = Record<string, unknown>;

export const AVAILABILITIES = [
  "private",
  "visible",
  "by_request",
  "for_operations",
  "always",
] as const;
export const STATUSES = [
  "ready",
  "damaged",
  "destroyed",
  "claiming",
  "loaned",
  "unknown",
] as const;
export const DEFINITION_KINDS = [
  "ship",
  "vehicle",
  "weapon",
  "armor",
  "component",
  "commodity",
  "consumable",
  "other",
] as const;

export const STATUS_COLOURS: Record<string, string> = {
  ready: "var(--cv-success)",
  damaged: "var(--cv-warning)",
  claiming: "var(--cv-warning)",
  destroyed: "var(--cv-danger)",
  loaned: "var(--cv-cyan)",
  unknown: "var(--cv-muted-2)",
};

export interface OwnedAsset {
  id: string;
  definitionId: string;
  definitionName: string;
  nickname: string;
  serial: string;
  visibility: string;
  availability: string;
  status: string;
  loadout: string;
  notes: string;
}

export const assetsFrom = (v: unknown): OwnedAsset[] =>
  (isList(v) ? v.filter(isObject) : []).map((a) => ({
    id: text(a.id),
    definitionId: text(a.definitionId),
    definitionName: text(a.definitionName),
    nickname: text(a.nickname),
    serial: text(a.serial),
    visibility: text(a.visibility) || "org",
    availability: text(a.availability) || "visible",
    status: text(a.status) || "ready",
    loadout: text(a.loadout),
    notes: text(a.notes),
  }));

/** "<definition name or id> · <nickname>" */
export const assetLabel = (a: OwnedAsset): string =>
  [a.definitionName || a.definitionId, a.nickname].filter(Boolean).join(" · ");

export interface Definition {
  id: string;
  name: string;
  manufacturer: string;
}

/** The snapshot's definitions, sorted by "<manufacturer> <name>" and shown so. */
export function definitionOptions(
  defs: readonly Obj[],
): { id: string; label: string }[] {
  return defs
    .map((d) => ({
      id: text(d.id),
      label: [text(d.manufacturer), text(d.name)].filter(Boolean).join(" "),
    }))
    .sort((a, b) => a.label.localeCompare(b.label));
}

export interface AssetForm {
  id: string;
  definitionId: string;
  nickname: string;
  serial: string;
  visibility: string;
  availability: string;
  status: string;
  loadout: string;
  notes: string;
}

export const newAssetForm = (): AssetForm => ({
  id: "",
  definitionId: "",
  nickname: "",
  serial: "",
  visibility: "org",
  availability: "visible",
  status: "ready",
  loadout: "",
  notes: "",
});

export const assetFormOf = (a: OwnedAsset): AssetForm => ({
  id: a.id,
  definitionId: a.definitionId,
  nickname: a.nickname,
  serial: a.serial,
  visibility: a.visibility,
  availability: a.availability,
  status: a.status,
  loadout: a.loadout,
  notes: a.notes,
});

/** The upsert's parameters, texts trimmed; the id only when editing. */
export function upsertParams(f: AssetForm): Obj {
  const params: Obj = {
    definitionId: f.definitionId,
    nickname: f.nickname.trim(),
    serial: f.serial.trim(),
    visibility: f.visibility,
    availability: f.availability,
    status: f.status,
    loadout: f.loadout.trim(),
    notes: f.notes.trim(),
  };
  if (f.id) params.id = f.id;
  return params;
}

export interface DefinitionForm {
  name: string;
  manufacturer: string;
  kind: string;
  class: string;
  crewMin: string;
  crewMax: string;
  cargoCapacity: number;
  catalogEntityId: string;
}

export const newDefinitionForm = (): DefinitionForm => ({
  name: "",
  manufacturer: "",
  kind: "ship",
  class: "",
  crewMin: "",
  crewMax: "",
  cargoCapacity: 0,
  catalogEntityId: "",
});

/** A catalogue ship or vehicle filled into a new definition, linked to its entry. */
export function definitionFromHit(hit: Hit): DefinitionForm {
  const s = hit.summary;
  const crew = (v: unknown) => (typeof v === "number" ? String(v) : "");
  return {
    name: hit.name,
    manufacturer: hit.manufacturer,
    kind: hit.kind === "vehicle" ? "vehicle" : "ship",
    class: text(s.role),
    crewMin: crew(s.crewMin),
    crewMax: crew(s.crewMax),
    cargoCapacity: num(s.cargoCapacityScu),
    catalogEntityId: hit.id,
  };
}

const count = (v: string) => {
  const n = Math.floor(Number(v));
  return Number.isFinite(n) && n > 0 ? n : 0;
};

/** The create parameters: texts trimmed, crew never negative, the maximum at least the minimum. */
export function definitionParams(f: DefinitionForm): Obj {
  const crewMin = count(f.crewMin);
  return {
    name: f.name.trim(),
    manufacturer: f.manufacturer.trim(),
    kind: f.kind,
    class: f.class.trim(),
    crewMin,
    crewMax: Math.max(crewMin, count(f.crewMax)),
    cargoCapacity: f.cargoCapacity,
    catalogEntityId: f.catalogEntityId,
  };
}
