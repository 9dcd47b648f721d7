import { ENGLISH } from "./english";
import { GERMAN } from "./german";
import type { Catalogue } from "./translator";

/**
 * Every language's texts at once. A feature's catalogue files are registered
 * in english.ts and german.ts; the pages load them per language (see
 * languages.ts), this whole set is for tests and tools.
 */
export const CATALOGUES: Readonly<Record<string, Catalogue>> = {
  en: ENGLISH,
  de: GERMAN,
};
