import type { Plugin } from "vite";
export function jsonCatalogues(pattern: RegExp): Plugin;
export function catalogueModule(id: string): Promise<string>;
export function jsonModule(exports: Record<string, unknown>): string;
