import { StrictMode } from "react";
import { type Root, createRoot } from "react-dom/client";
import { ServicesProvider } from "../ui/context";
import { OverlaySurface } from "./OverlaySurface";
import { type PageStart, pageServices } from "./pageServices";

/** Mounts the overlay window's surface; it carries none of the main window's screens. */
export function startOverlay(p: PageStart): { root: Root; store: null } {
  const { html, services } = pageServices(p);
  const root = createRoot(p.mount);
  html.dataset.surface = "overlay";
  root.render(
    <StrictMode>
      <ServicesProvider value={services}>
        <OverlaySurface />
      </ServicesProvider>
    </StrictMode>,
  );
  return { root, store: null };
}
