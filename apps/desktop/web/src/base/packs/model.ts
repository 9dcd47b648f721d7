/** Operation pack manifests as the section counts them, and the install and export rules. */
import { isList, isObject } from "../server/domain";
import { text } from "../records";

export const CONTENT_KINDS = [
  "qualification",
  "operation",
  "unit",
  "roomTemplate",
  "requirement",
  "logisticsRequirement",
  "knowledge",
  "track",
  "automation",
] as const;

export type ContentKind = (typeof CONTENT_KINDS)[number];
export type Counts = Record<ContentKind, number>;

const len = (v: unknown) => (isList(v) ? v.length : 0);

/** What a parsed manifest holds, kind by kind; the operations' own lists summed. */
export function countContents(manifest: unknown): Counts {
  const contents =
    isObject(manifest) && isObject(manifest.contents) ? manifest.contents : {};
  const operations = isList(contents.operations)
    ? contents.operations.filter(isObject)
    : [];
  const sum = (key: string) =>
    operations.reduce((n, op) => n + len(op[key]), 0);
  return {
    qualification: len(contents.qualifications),
    operation: len(contents.operations),
    unit: sum("units"),
    roomTemplate: sum("roomTemplates"),
    requirement: sum("requirements"),
    logisticsRequirement: sum("logisticsRequirements"),
    knowledge: len(contents.knowledge),
    track: len(contents.tracks),
    automation: len(contents.automation),
  };
}

/** The counts of pasted text, or null while it is not JSON. */
export function countText(text: string): Counts | null {
  try {
    return countContents(JSON.parse(text));
  } catch {
    return null;
  }
}

/** "2 operation · 5 unit", with the kinds named by the given labels. */
export function countsLine(
  counts: Counts,
  label: (kind: ContentKind) => string,
): string {
  return CONTENT_KINDS.filter((k) => counts[k] > 0)
    .map((k) => `${counts[k]} ${label(k)}`)
    .join(" · ");
}

export const totalObjects = (counts: Counts) =>
  CONTENT_KINDS.reduce((n, k) => n + counts[k], 0);

export interface Label {
  key: string;
  args: Record<string, unknown>;
}

export interface Preview {
  packId: string;
  version: string;
  integrityOk: boolean;
  signed: boolean;
  capabilitiesRequired: string[];
  errors: Label[];
  conflicts: Label[];
  warnings: Label[];
  creates: { kind: string; name: string }[];
  reuses: { kind: string; name: string }[];
}

const labels = (v: unknown): Label[] =>
  isList(v)
    ? v.filter(isObject).map((l) => ({
        key: text(l.key),
        args: isObject(l.args) ? l.args : {},
      }))
    : [];
const named = (v: unknown) =>
  isList(v)
    ? v
        .filter(isObject)
        .map((o) => ({ kind: text(o.kind), name: text(o.name) }))
    : [];

export function toPreview(v: unknown): Preview {
  const o = isObject(v) ? v : {};
  return {
    packId: text(o.packId),
    version: text(o.version),
    integrityOk: o.integrityOk === true,
    signed: o.signed === true,
    capabilitiesRequired: isList(o.capabilitiesRequired)
      ? o.capabilitiesRequired.map((v) => text(v))
      : [],
    errors: labels(o.errors),
    conflicts: labels(o.conflicts),
    warnings: labels(o.warnings),
    creates: named(o.creates),
    reuses: named(o.reuses),
  };
}

export const mayInstall = (p: Preview | null, accepted: boolean) =>
  p !== null && p.errors.length === 0 && (p.conflicts.length === 0 || accepted);

/** "ok" with a verified hash, "none" when the manifest carries none, else "bad". */
export function integrityState(
  p: Preview,
  manifestText: string,
): "ok" | "none" | "bad" {
  if (!p.integrityOk) return "bad";
  let hash: unknown = null;
  try {
    const parsed: unknown = JSON.parse(manifestText);
    hash = isObject(parsed) ? parsed.integrity : null;
  } catch {
    /* no hash to speak of */
  }
  return typeof hash === "string" && hash !== "" ? "ok" : "none";
}

export interface ExportDraft {
  id: string;
  name: string;
  version: string;
  publisher: string;
  operationId: string;
  knowledgeIds: string[];
  trackIds: string[];
  ruleIds: string[];
}

export const newExport = (): ExportDraft => ({
  id: "",
  name: "",
  version: "1.0.0",
  publisher: "",
  operationId: "",
  knowledgeIds: [],
  trackIds: [],
  ruleIds: [],
});

export const mayExport = (d: ExportDraft) =>
  d.id.trim() !== "" && d.name.trim() !== "" && d.publisher.trim() !== "";

export const exportParams = (d: ExportDraft) => ({
  id: d.id.trim(),
  name: d.name.trim(),
  version: d.version.trim(),
  publisher: d.publisher.trim(),
  operationIds: d.operationId ? [d.operationId] : [],
  knowledgeIds: d.knowledgeIds,
  trackIds: d.trackIds,
  ruleIds: d.ruleIds,
});
