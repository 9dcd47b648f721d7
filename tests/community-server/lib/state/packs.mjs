// Installed operation packs and what each created.
import { createHash } from "node:crypto";

export function packsOf(store) {
  store.packs ??= { installs: [] };
  return store.packs;
}

// The manifest's integrity: a SHA-256 over its contents as compact JSON.
export const integrityOf = (contents) =>
  `sha256:${createHash("sha256")
    .update(JSON.stringify(contents ?? {}))
    .digest("hex")}`;
