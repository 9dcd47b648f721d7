import type { Plugin } from "vite";
export function jsonCatalogues(pattern: RegExp): Plugin;
