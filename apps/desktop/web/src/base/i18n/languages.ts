import { ENGLISH } from "./english";
import type { Catalogue } from "./translator";

/** The languages the pages have texts in; English is always loaded. */
export const LANGUAGES = ["en", "de"] as const;

/** The catalogues a page starts with: English, the fallback of every text. */
export const STARTING_CATALOGUES: Readonly<Record<string, Catalogue>> = {
  en: ENGLISH,
};

/** Loads one language's texts, only when that language is shown. */
export function loadCatalogue(locale: string): Promise<Catalogue | undefined> {
  switch (locale) {
    case "de":
      return import("./german").then((m) => m.GERMAN);
    default:
      return Promise.resolve(undefined);
  }
}
