import type { Catalogue } from "./translator";

/** English texts of the component kit's own controls. */
export const kitEn: Catalogue = {
  "kit.select.filter": "Type to filter…",
  "kit.select.filterLabel": "Filter {name}",
  "kit.select.noMatches": "No matches.",
  "kit.date.label": "Date",
  "kit.date.placeholder": "yyyy-mm-dd",
  "kit.date.invalid": "Not a date: write it as yyyy-mm-dd or dd.mm.yyyy.",
  "kit.date.choose": "Choose date",
  "kit.date.previousMonth": "Previous month",
  "kit.date.nextMonth": "Next month",
  "kit.time.label": "Time",
  "kit.time.placeholder": "hh:mm",
  "kit.time.invalid": "Not a time: write it as hh:mm, 00:00 to 23:59.",
  "kit.combo.show": "Show suggestions",
  "kit.combo.suggestions": "Suggestions",
  "kit.boundary.section": "This part of the window could not be shown.",
  "kit.boundary.sectionHint":
    "Something it received was not as expected. The rest of the window still works.",
  "kit.boundary.retry": "Try again",
  "kit.boundary.row": "This item could not be shown.",
};
