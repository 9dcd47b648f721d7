import type { Root } from "react-dom/client";
import type { RootStore } from "./root/store";
import type { PageStart } from "./pageServices";
import { startMain } from "./startMain";
import { startOverlay } from "./startOverlay";
import { surfaceFromSearch } from "./surface";

export type { PageStart };

/**
 * Chooses the surface from the address and mounts it with the page's services.
 * The page itself loads only the surface it shows (see main.tsx); this joins
 * both for callers that have them at hand.
 */
export function startPage(p: PageStart): {
  root: Root;
  store: RootStore | null;
} {
  return surfaceFromSearch(p.search) === "overlay"
    ? startOverlay(p)
    : startMain(p);
}
