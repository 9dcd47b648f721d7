import type { Catalogue } from "./translator";

/** German texts of the component kit's own controls. */
export const kitDe: Catalogue = {
  "kit.select.filter": "Zum Filtern tippen…",
  "kit.select.filterLabel": "{name} filtern",
  "kit.select.noMatches": "Keine Treffer.",
};
