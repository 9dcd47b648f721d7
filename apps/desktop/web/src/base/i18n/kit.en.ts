import type { Catalogue } from "./translator";

/** English texts of the component kit's own controls. */
export const kitEn: Catalogue = {
  "kit.select.filter": "Type to filter…",
  "kit.select.filterLabel": "Filter {name}",
  "kit.select.noMatches": "No matches.",
};
