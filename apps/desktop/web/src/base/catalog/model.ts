/**
 * The catalogue's records as the pages read them from the server's loose
 * answers, and the small rules over them: which patch is the default, whether
 * anything is promoted, and whose attribution a view must show.
 */
import { isObject } from "../server/domain";
import { objects, text } from "../records";

type Obj = Record<string, unknown>;

export const ENTITY_KINDS = [
  "ship",
  "vehicle",
  "component",
  "weapon",
  "armor",
  "item",
  "commodity",
  "location",
  "starmap_object",
  "mission",
  "manufacturer",
  "faction",
  "shop",
  "terminal",
] as const;

export interface Patch {
  code: string;
  isDefault: boolean;
  promotedSnapshotId: string;
}

export interface Provider {
  id: string;
  label: string;
  attribution: string;
  state: string;
  termsNote: string;
  recordCount: number;
  lastError: string;
}

export interface Hit {
  id: string;
  name: string;
  kind: string;
  manufacturer: string;
  summary: Obj;
  openConflicts: number;
}

export interface Provenance {
  field: string;
  providerId: string;
  observedAt: string;
}

export interface Entity {
  id: string;
  name: string;
  kind: string;
  manufacturer: string;
  className: string;
  patch: string;
  fields: Obj;
  provenance: Provenance[];
  aliases: { providerId: string; keyKind: string; key: string }[];
  openConflicts: number;
  cigText: boolean;
}

export const count = (v: unknown): number =>
  typeof v === "number" && Number.isFinite(v) ? v : 0;

export const patchesFrom = (v: unknown): Patch[] =>
  objects(v).map((p) => ({
    code: text(p.code),
    isDefault: p.isDefault === true,
    promotedSnapshotId: text(p.promotedSnapshotId),
  }));

export const providersFrom = (v: unknown): Provider[] =>
  objects(v).map((p) => ({
    id: text(p.id),
    label: text(p.label),
    attribution: text(p.attribution),
    state: text(p.state),
    termsNote: text(p.termsNote),
    recordCount: count(p.recordCount),
    lastError: text(p.lastError),
  }));

export const hitFrom = (h: Obj): Hit => ({
  id: text(h.id),
  name: text(h.name),
  kind: text(h.kind),
  manufacturer: text(h.manufacturer),
  summary: isObject(h.summary) ? h.summary : {},
  openConflicts: count(h.openConflicts),
});

export function searchAnswer(v: unknown): { hits: Hit[]; total: number } {
  const a = isObject(v) ? v : {};
  const hits = objects(a.hits).map(hitFrom);
  return { hits, total: typeof a.total === "number" ? a.total : hits.length };
}

export function entityFrom(v: unknown): Entity | null {
  if (!isObject(v) || typeof v.id !== "string") return null;
  return {
    id: v.id,
    name: text(v.name),
    kind: text(v.kind),
    manufacturer: text(v.manufacturer),
    className: text(v.className),
    patch: text(v.patch),
    fields: isObject(v.fields) ? v.fields : {},
    provenance: objects(v.provenance).map((p) => ({
      field: text(p.field),
      providerId: text(p.providerId),
      observedAt: text(p.observedAt),
    })),
    aliases: objects(v.aliases).map((a) => ({
      providerId: text(a.providerId),
      keyKind: text(a.keyKind),
      key: text(a.key),
    })),
    openConflicts: count(v.openConflicts),
    cigText: v.cigText === true,
  };
}

/** The patch marked default, else the first one with promoted data. */
export function defaultPatch(patches: readonly Patch[]): Patch | null {
  return (
    patches.find((p) => p.isDefault) ??
    patches.find((p) => p.promotedSnapshotId !== "") ??
    null
  );
}

export const hasPromoted = (patches: readonly Patch[]): boolean =>
  patches.some((p) => p.promotedSnapshotId !== "");

/** The selected patch's code, else the default's, else a dash. */
export const patchLabel = (patches: readonly Patch[], selected: string) =>
  selected || defaultPatch(patches)?.code || "—";

/** Providers whose attribution is owed: credited ones that hold records or are on. */
export const attributionStrip = (providers: readonly Provider[]): Provider[] =>
  providers.filter(
    (p) =>
      p.id !== "manual" &&
      p.attribution !== "" &&
      (p.recordCount > 0 || p.state === "enabled"),
  );

/** The distinct providers an entity's values came from, local overrides aside. */
export const entitySources = (entity: Entity): string[] =>
  [
    ...new Set(
      entity.provenance
        .map((p) => p.providerId)
        .filter((id) => id !== "override"),
    ),
  ].sort();

/** "<label> — <attribution>", or what there is of it. */
export function providerTitle(
  providers: readonly Provider[],
  id: string,
): string {
  const p = providers.find((x) => x.id === id);
  if (!p) return id;
  if (p.label && p.attribution) return `${p.label} — ${p.attribution}`;
  return p.label || id;
}

/** Fixed addresses of the credited providers' sites and licences. */
export const PROVIDER_LINKS: Readonly<
  Record<
    string,
    { source: string; license: string; licenseLabel: string | null } | undefined
  >
> = {
  scwiki: {
    source: "https://starcitizen.tools/",
    license: "https://creativecommons.org/licenses/by-sa/4.0/",
    licenseLabel: "CC BY-SA 4.0",
  },
  uex: {
    source: "https://uexcorp.space/",
    license: "https://uexcorp.space/terms",
    licenseLabel: null,
  },
};

/** Whole days since the oldest observation; null when none can be read. */
export function freshnessDays(
  entity: Entity,
  now: number,
): { days: number | null; at: string } | null {
  if (entity.provenance.length === 0) return null;
  let oldest: { at: string; ms: number } | null = null;
  for (const p of entity.provenance) {
    const ms = Date.parse(p.observedAt);
    if (Number.isNaN(ms)) return { days: null, at: p.observedAt };
    if (!oldest || ms < oldest.ms) oldest = { at: p.observedAt, ms };
  }
  return {
    days: Math.max(0, Math.floor((now - oldest!.ms) / 86_400_000)),
    at: oldest!.at,
  };
}

export const FRESHNESS_AMBER_DAYS = 30;
