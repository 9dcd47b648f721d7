import { afterEach, describe, expect, it, vi } from "vitest";
import { CATALOGUES } from "../../i18n/catalogues";
import { Translator } from "../../i18n/translator";
import { collectActions, type PaletteContext } from "../../palette/registry";
import { normalizeSnapshot } from "../model";
import {
  installTacticalPaletteSource,
  registerTacticalPalette,
} from "./palette";
import type { ActionContext } from "./types";

const offs: (() => void)[] = [];
afterEach(() => offs.splice(0).forEach((off) => off()));

function ctx(section: string, locale = "en"): PaletteContext {
  const translator = new Translator(CATALOGUES, {
    systemLanguages: () => [locale],
    now: () => 0,
  });
  translator.locale = locale;
  return { section, online: true, capabilities: [], t: translator.t };
}

describe("the palette's tactical entries", () => {
  it("are offered in the Tactical section only, per context, in the page's language", () => {
    const snapshot = normalizeSnapshot({
      board: { id: "b1" },
      units: [{ id: "unit-a", revision: 1 }],
    })!;
    const base: Omit<ActionContext, "targets"> = {
      boardId: "b1",
      snapshot,
      selectedUnitIds: ["unit-a"],
      canEdit: true,
      authority: null,
      connection: { send: vi.fn(async () => undefined) },
      ui: {},
    };
    offs.push(registerTacticalPalette());
    expect(
      collectActions(ctx("tactical")).filter((a) =>
        a.id.startsWith("tactical:"),
      ),
    ).toEqual([]);
    offs.push(
      installTacticalPaletteSource(() => [
        {
          scope: "selection",
          ctx: { ...base, targets: [{ kind: "unit", id: "unit-a" }] },
        },
        {
          scope: "canvas",
          ctx: { ...base, targets: [{ kind: "canvas", id: "b1" }] },
        },
      ]),
    );
    expect(
      collectActions(ctx("chat")).some((a) => a.id.startsWith("tactical:")),
    ).toBe(false);
    const items = collectActions(ctx("tactical")).filter((a) =>
      a.id.startsWith("tactical:"),
    );
    expect(
      items.find((a) => a.id === "tactical:unit.remove@selection"),
    ).toMatchObject({
      group: "tactical",
      label: "Unit: Delete unit",
      hint: "run twice to confirm",
      keywords: ["tactical"],
    });
    expect(
      items.find((a) => a.id === "tactical:canvas.undo@canvas")?.label,
    ).toBe("Canvas: Undo");
    const german = collectActions(ctx("tactical", "de")).find(
      (a) => a.id === "tactical:unit.remove@selection",
    );
    expect(german?.label).toBe("Einheit: Einheit löschen");
  });
});
