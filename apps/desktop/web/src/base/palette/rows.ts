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
  // A row whose title is what was typed, or starts with it, is what the
  // user meant: it goes first, whatever loose matches elsewhere scored.
  const phrase = words.join(" ");
  const titled = (title: string) => {
    const text = title.replace(/^#\s*/, "").trim().toLowerCase();
    return text === phrase ? 2 : text.startsWith(phrase) ? 1 : 0;
  };
  const scored = actions
    .map((action, i) => ({
      action,
      i,
      s: scoreAction(action, words),
      title: titled(action.label),
    }))
    .filter((x) => x.s > 0)
    // Among actions only an exact title jumps the score: a prefix shared by
    // many ("Settings › …") must not push the others out of the eight.
    .sort(
      (a, b) =>
        Number(b.title === 2) - Number(a.title === 2) || b.s - a.s || a.i - b.i,
    )
    .slice(0, 8);
  const found = hits
    .map((hit, i) => ({ hit, i, title: titled(hit.title) }))
    .sort((a, b) => b.title - a.title || a.i - b.i);
  const actionGroup: RowGroup[] = scored.length
    ? [
        {
          heading: "palette.actions",
          rows: scored.map(({ action }) => ({ type: "action", action })),
        },
      ]
    : [];
  const byKind = new Map<string, PaletteRow[]>();
  for (const { hit } of found) {
    const list = byKind.get(hit.kind) ?? [];
    list.push({ type: "hit", hit });
    byKind.set(hit.kind, list);
  }
  const hitGroups = [...byKind].map(([kind, rows]) => ({
    heading: `search.kind.${kind}`,
    rows,
  }));
  const bestAction = Math.max(0, ...scored.map((x) => x.title));
  const hitsFirst = (found[0]?.title ?? 0) > bestAction;
  groups.push(
    ...(hitsFirst
      ? [...hitGroups, ...actionGroup]
      : [...actionGroup, ...hitGroups]),
  );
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
