import type { Plugin } from "vite";
export function servedFonts(): Plugin;
export function servedFontFiles(): Map<string, string | Buffer>;
export const SERVED: {
  family: string;
  pkg: string;
  stem: string;
  weights: string[];
  licence: string;
}[];
