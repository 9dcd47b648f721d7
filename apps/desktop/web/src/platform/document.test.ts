import { afterEach, describe, expect, it } from "vitest";
import type { Appearance } from "../base/appearance/appearance";
import { applyAppearanceTo } from "./document";

const look = (styles: Appearance["styles"]): Appearance => ({
  attributes: { "data-theme": "dark", "data-accent": null },
  classes: { "cv-compact": true },
  fontSizePx: 15.5,
  styles,
  clearProperties: [],
});

const generated = () =>
  Array.from(document.head.querySelectorAll("style[id]")).map((s) => s.id);

describe("applyAppearanceTo", () => {
  afterEach(() => {
    document.head.innerHTML = "";
    document.documentElement.removeAttribute("style");
  });

  it("changes nothing in a document that already shows the appearance", () => {
    // As the head script leaves it: the generated rules in the given order,
    // with the page's own style sheet after them.
    const a = look([
      ["cv-palettes", "a"],
      ["cv-reduced-color", null],
      ["cv-personal-theme", "b"],
    ]);
    applyAppearanceTo(document.documentElement, a);
    document.head.append(document.createElement("link"));
    const seen = new MutationObserver(() => {});
    seen.observe(document, {
      subtree: true,
      attributes: true,
      childList: true,
    });

    applyAppearanceTo(document.documentElement, a);
    expect(seen.takeRecords()).toEqual([]);
    expect(generated()).toEqual(["cv-palettes", "cv-personal-theme"]);
  });

  it("puts the generated rules back in the given order, last in the head", () => {
    applyAppearanceTo(
      document.documentElement,
      look([
        ["cv-personal-theme", "b"],
        ["cv-palettes", "a"],
      ]),
    );
    document.head.append(document.createElement("link"));
    applyAppearanceTo(
      document.documentElement,
      look([
        ["cv-palettes", "a"],
        ["cv-reduced-color", "c"],
        ["cv-personal-theme", "b2"],
      ]),
    );
    expect(generated()).toEqual([
      "cv-palettes",
      "cv-reduced-color",
      "cv-personal-theme",
    ]);
    expect(document.head.lastElementChild?.textContent).toBe("b2");
  });
});
