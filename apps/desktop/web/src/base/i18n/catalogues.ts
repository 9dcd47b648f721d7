import { de } from "./de";
import { en } from "./en";
import type { Catalogue } from "./translator";

export const CATALOGUES: Readonly<Record<string, Catalogue>> = { en, de };
