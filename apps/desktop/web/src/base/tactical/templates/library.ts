/**
 * The built-in templates: the reviewed files of templates/tactical/, checked
 * when the dialog first opens so a broken file shows as a problem instead of
 * failing later, half way through making a board.
 */
import convoyEscort from "../../../../../../../templates/tactical/convoy-escort.json";
import searchAndRescue from "../../../../../../../templates/tactical/search-and-rescue.json";
import structureFire from "../../../../../../../templates/tactical/structure-fire.json";
import {
  type MissionTemplate,
  isObject,
  listOf,
  textOf,
  validate,
} from "./document";

export interface LibraryFile {
  file: string;
  document: unknown;
}
export interface LibraryEntry {
  file: string;
  document: MissionTemplate;
}

export const BUILT_IN_FILES: readonly LibraryFile[] = [
  { file: "convoy-escort.json", document: convoyEscort },
  { file: "search-and-rescue.json", document: searchAndRescue },
  { file: "structure-fire.json", document: structureFire },
];

/** The valid entries, sorted by name then file, and every problem found. */
export function checkLibrary(files: readonly LibraryFile[]): {
  entries: LibraryEntry[];
  problems: string[];
} {
  const problems: string[] = [];
  const entries: LibraryEntry[] = [];
  for (const { file, document } of files) {
    if (!isObject(document)) {
      problems.push(`${file}: not a template: expected a JSON object`);
      continue;
    }
    const doc = document as unknown as MissionTemplate;
    const { errors } = validate(doc);
    if (errors.length) {
      problems.push(...errors.map((e) => `${file}: ${e}`));
      continue;
    }
    entries.push({ file, document: doc });
  }
  entries.sort((a, b) =>
    a.document.name !== b.document.name
      ? a.document.name < b.document.name
        ? -1
        : 1
      : a.file < b.file
        ? -1
        : a.file > b.file
          ? 1
          : 0,
  );
  const firstFile = new Map<string, string>();
  for (const { file, document } of entries) {
    const other = firstFile.get(document.id);
    if (other !== undefined)
      problems.push(
        `${file}: duplicate template id ${document.id} (also in ${other})`,
      );
    else firstFile.set(document.id, file);
  }
  return { entries, problems };
}

const counted = (n: number, one: string) => `${n} ${n === 1 ? one : `${one}s`}`;

/** "4 units · 1 wing · …", or "empty template". */
export function templateSummary(doc: MissionTemplate): string {
  const parts = (
    [
      ["unit", doc.units],
      ["wing", doc.wings],
      ["zone", doc.zones],
      ["objective", doc.objectives],
      ["order", doc.orders],
      ["route", doc.routes],
      ["placeholder", doc.placeholders],
    ] as const
  )
    .map(([label, list]) => [label, listOf(list).length] as const)
    .filter(([, n]) => n > 0)
    .map(([label, n]) => counted(n, label));
  return parts.length ? parts.join(" · ") : "empty template";
}

export const templateTitle = (doc: MissionTemplate) => textOf(doc.name);
