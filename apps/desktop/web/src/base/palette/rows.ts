import { type PaletteAction, queryWords, scoreAction } from "./registry";
import type { SearchHit } from "./search";

export type PaletteRow =
  { type: "action"; action: PaletteAction } | { type: "hit"; hit: SearchHit };

export interface RowGroup {
  /** Catalogue key of the heading. */
  heading: string;
  rows: PaletteRow[];
}

/** The palette's groups for a query (algorithm of rows: recents, actions, then hits by kind). */
export function paletteGroups(
  query: string,
  actions: PaletteAction[],
  recent: string[],
  hits: SearchHit[],
): RowGroup[] {
  const words = queryWords(query);
  const groups: RowGroup[] = [];
  if (words.length === 0) {
    const byId = new Map(actions.map((a) => [a.id, a]));
    const recents = recent.flatMap((id) =>
      byId.has(id) ? [byId.get(id)!] : [],
    );
    const taken = new Set(recents.map((a) => a.id));
    if (recents.length)
      groups.push({
        heading: "palette.recent",
        rows: recents.map((action) => ({ type: "action", action })),
      });
    const rest = actions.filter((a) => !taken.has(a.id)).slice(0, 12);
    if (rest.length)
      groups.push({
        heading: "palette.actions",
        rows: rest.map((action) => ({ type: "action", action })),
      });
    return groups;
  }
  const scored = actions
    .map((action, i) => ({ action, i, s: scoreAction(action, words) }))
    .filter((x) => x.s > 0)
    .sort((a, b) => b.s - a.s || a.i - b.i)
    .slice(0, 8);
  if (scored.length)
    groups.push({
      heading: "palette.actions",
      rows: scored.map(({ action }) => ({ type: "action", action })),
    });
  const byKind = new Map<string, PaletteRow[]>();
  for (const hit of hits) {
    const list = byKind.get(hit.kind) ?? [];
    list.push({ type: "hit", hit });
    byKind.set(hit.kind, list);
  }
  for (const [kind, rows] of byKind)
    groups.push({ heading: `search.kind.${kind}`, rows });
  return groups;
}

/** Reads the stored recent ids; anything unreadable counts as none. */
export function readRecent(text: string | null): string[] {
  try {
    const v = JSON.parse(text ?? "[]");
    return Array.isArray(v)
      ? v.filter((x): x is string => typeof x === "string").slice(0, 10)
      : [];
  } catch {
    return [];
  }
}

export const pushRecent = (recent: string[], id: string): string[] =>
  [id, ...recent.filter((r) => r !== id)].slice(0, 10);
