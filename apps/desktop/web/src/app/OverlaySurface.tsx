/** The in-game overlay page's surface; its panels come with the overlay controller. */
export function OverlaySurface() {
  return (
    <div
      className="cv-overlay-surface"
      data-testid="overlay-surface"
      aria-label="Corvalen overlay"
      role="region"
    />
  );
}
