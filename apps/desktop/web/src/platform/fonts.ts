import { SERVED_FONTS } from "../base/theme/fonts";

export { SERVED_FONTS };

export interface FontLoader {
  load(font: string): Promise<unknown[]>;
}

/** Loads every weight of every served family; a family that throws or finds no face is not loaded. */
export async function checkServedFonts(
  loader: FontLoader | undefined,
): Promise<Record<string, boolean>> {
  const result: Record<string, boolean> = {};
  for (const [family, weights] of Object.entries(SERVED_FONTS)) {
    let loaded = Boolean(loader);
    for (const weight of [...weights].sort((a, b) => a - b)) {
      if (!loaded) break;
      try {
        const faces = await loader!.load(`${weight} 16px "${family}"`);
        loaded = faces.length > 0;
      } catch {
        loaded = false;
      }
    }
    result[family] = loaded;
  }
  return result;
}

/** The console line of the check's outcome. */
export function fontReport(result: Record<string, boolean>): {
  level: "warn" | "info";
  text: string;
} {
  const failed = Object.keys(result).filter((f) => !result[f]);
  return failed.length
    ? {
        level: "warn",
        text: `[fonts] bundled families that did not load: ${failed.join(", ")}`,
      }
    : {
        level: "info",
        text: `[fonts] bundled families loaded: ${Object.keys(result).join(", ")}`,
      };
}
