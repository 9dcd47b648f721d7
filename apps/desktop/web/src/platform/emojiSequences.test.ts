import { afterEach, describe, expect, it, vi } from "vitest";
import {
  SEQUENCES_FAMILY,
  needsSequences,
  watchEmojiSequences,
} from "./emojiSequences";

/** A fresh document with the font interfaces jsdom lacks. */
function page(body = "") {
  const doc = document.implementation.createHTMLDocument("t");
  doc.body.innerHTML = body;
  const added: { family: string; descriptors: FontFaceDescriptors }[] = [];
  class Face {
    constructor(
      readonly family: string,
      _source: string,
      readonly descriptors: FontFaceDescriptors,
    ) {}
  }
  Object.defineProperty(doc, "defaultView", {
    value: { FontFace: Face, MutationObserver: window.MutationObserver },
  });
  Object.defineProperty(doc, "fonts", {
    value: { add: (f: (typeof added)[number]) => added.push(f) },
  });
  return { doc, added };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => vi.restoreAllMocks());

describe("the emoji font's whole file", () => {
  it.each([
    ["a heart with its selector", "I \u2764\uFE0F it", true],
    ["a bare warning sign", "\u26A0 careful", true],
    ["a warning sign asked for as text", "\u26A0\uFE0E careful", false],
    ["a pencil as text beside a heart", "\u270F\uFE0E \u2764", true],
    ["a desktop computer", "\u{1F5A5}", true],
    ["an emoji of the split files", "\u{1F406} \u{1F514}", false],
    ["a lone selector", "\uFE0F", false],
    ["plain text", "Offline", false],
    ["crossed swords with their selector", "\u2694\uFE0F go", true],
    ["crossed swords without one (text)", "\u2694 go", false],
    ["a satellite with its selector", "\u{1F6F0}\uFE0F", true],
    ["an astronaut", "\u{1F9D1}\u200D\u{1F680}", true],
    ["an emoji-default rocket alone", "\u{1F680}\uFE0F", false],
  ])("is needed for %s: %s", (_, text, needed) => {
    expect(needsSequences(text)).toBe(needed);
  });

  it("is declared once the page shows one of its characters, and not again for it", async () => {
    const { doc, added } = page("<p>\u{1F406} Night Harvest</p>");
    watchEmojiSequences(doc);
    const p = doc.createElement("p");
    p.textContent = "\u{1F514} ready";
    doc.body.append(p);
    await flush();
    expect(added).toEqual([]);

    p.firstChild!.textContent = "\u{1F514} \u2764\uFE0F";
    await flush();
    const grid = doc.createElement("div");
    grid.innerHTML = "<button>\u2764\uFE0F</button>";
    doc.body.append(grid);
    await flush();
    expect(added.map((f) => f.family)).toEqual([SEQUENCES_FAMILY]);
    expect(added[0]!.descriptors.unicodeRange).toContain("U+2764");
  });

  it("covers each new character in a face of its own, a sequence's every part", async () => {
    const { doc, added } = page("<p>\u2694\uFE0F</p>");
    watchEmojiSequences(doc);
    const p = doc.createElement("p");
    p.textContent = "\u{1F9D1}\u200D\u{1F680} \u2694\uFE0F \u2708\uFE0F";
    doc.body.append(p);
    await flush();
    p.firstChild!.textContent = "\u2694\uFE0F again";
    await flush();
    expect(added.map((f) => f.descriptors.unicodeRange)).toEqual([
      "U+200D, U+FE0F, U+2694",
      "U+200D, U+FE0F, U+1F9D1, U+1F680, U+2708",
    ]);
  });

  it("is declared at once when the page already shows one", () => {
    const { doc, added } = page("<p>\u270C\uFE0F</p>");
    watchEmojiSequences(doc);
    expect(added).toHaveLength(1);
  });
});
