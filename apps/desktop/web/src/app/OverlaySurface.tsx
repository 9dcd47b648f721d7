import { OverlayRoot } from "./overlay/OverlayRoot";

/** The in-game overlay page's surface. */
export function OverlaySurface() {
  return (
    <div
      className="cv-overlay-surface"
      data-testid="overlay-surface"
      aria-label="Corvalen overlay"
      role="region"
    >
      <OverlayRoot />
    </div>
  );
}
