/**
 * The palette's "tactical" provider. The board screen, while mounted,
 * installs where its contexts come from (the selection's and the board's);
 * the provider offers their actions only in the Tactical section.
 */
import { registerProvider, type Translate } from "../../palette/registry";
import { tacticalActions } from "./index";
import {
  type PaletteContextEntry,
  type PaletteTexts,
  TacticalPalette,
} from "./surfaces";
import { reasonText } from "./reasons";
import { kindLabel, type TacticalAction } from "./types";

type Source = () => PaletteContextEntry[];

let source: Source | null = null;

/** Installs the screen's contexts; the returned function removes them again. */
export function installTacticalPaletteSource(next: Source): () => void {
  source = next;
  return () => {
    if (source === next) source = null;
  };
}

const orElse = (t: Translate, key: string, fallback: string) => {
  const text = t(key);
  return text === key ? fallback : text;
};

export function paletteTexts(t: Translate): PaletteTexts {
  return {
    action: (a: TacticalAction) =>
      orElse(t, `tactical.action.${a.id}`, a.label),
    kind: (k) => orElse(t, `tactical.kind.${k}`, kindLabel(k)),
    none: t("tactical.palette.none"),
    confirm: (label) => t("tactical.menu.confirm", { label }),
    twice: t("tactical.palette.twice"),
    unavailable: (reason) =>
      t("tactical.palette.unavailable", { reason: reasonText(t, reason) }),
    notApplicable: t("tactical.palette.notApplicable"),
  };
}

/** Registers the "tactical" palette provider; returns its removal. */
export function registerTacticalPalette(
  palette = new TacticalPalette(tacticalActions()),
): () => void {
  return registerProvider({
    key: "tactical",
    provide: ({ section, t }) =>
      section !== "tactical" || !source
        ? []
        : palette.items(source(), paletteTexts(t)).map((item) => ({
            id: item.id,
            group: "tactical",
            label: item.label,
            hint: item.hint,
            keywords: ["tactical"],
            // Run against the board as it is now, not as it was listed.
            run: () => {
              const now = source?.().find((c) => c.scope === item.scope);
              return now ? palette.run(item.actionId, now.ctx) : undefined;
            },
          })),
  });
}
