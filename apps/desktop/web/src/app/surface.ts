export type Surface = "main" | "overlay";

/** The overlay window opens the same page with `?surface=overlay`. */
export function surfaceFromSearch(search: string): Surface {
  return new URLSearchParams(search).get("surface") === "overlay"
    ? "overlay"
    : "main";
}
