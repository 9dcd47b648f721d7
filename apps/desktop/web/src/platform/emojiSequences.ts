import sequencesFile from "@fontsource/noto-color-emoji/files/noto-color-emoji-emoji-400-normal.woff2?url";

/**
 * The emoji font's whole file (5.6 MB) serves only the few text characters
 * written with a variation selector that its split files draw wrongly (a
 * heart, a warning sign, a keyboard…). Declared in the style sheet, the
 * engine opened it for any emoji on the first screen; it is declared here
 * instead, once a page shows one of those characters (the picker's grid, a
 * message, a reaction).
 */
export const SEQUENCES_FAMILY = "Corvalen Emoji Sequences";
const RANGE =
  "U+2328, U+267B, U+26A0, U+270C, U+270F, U+2764, U+3030, U+1F5A5, U+1F5B1, U+FE0F";
const NEEDS = /[\u2328\u267B\u26A0\u270C\u270F\u2764\u3030\u{1F5A5}\u{1F5B1}]/u;

/** True when the text holds a character only the whole file draws right. */
export const needsSequences = (text: string | null | undefined) =>
  !!text && NEEDS.test(text);

const installed = new WeakSet<Document>();

/** Declares the whole file's face on the document (once). */
export function loadEmojiSequences(doc: Document): void {
  if (installed.has(doc)) return;
  const Face = doc.defaultView?.FontFace;
  if (!doc.fonts || !Face) return;
  installed.add(doc);
  // First in the emoji families from now on (see styles/emoji.css).
  const lead = doc.createElement("style");
  lead.textContent = `:root { --cv-emoji-lead: "${SEQUENCES_FAMILY}", }`;
  doc.head.appendChild(lead);
  doc.fonts.add(
    new Face(SEQUENCES_FAMILY, `url("${sequencesFile}") format("woff2")`, {
      display: "block",
      weight: "400",
      style: "normal",
      unicodeRange: RANGE,
    }),
  );
}

/**
 * Declares the face as soon as the document shows one of its characters;
 * until then it watches what is added. Returns the stop.
 */
export function watchEmojiSequences(doc: Document): () => void {
  const View = doc.defaultView?.MutationObserver;
  if (!View) return () => {};
  const root = doc.documentElement;
  if (needsSequences(root.textContent)) {
    loadEmojiSequences(doc);
    return () => {};
  }
  const observer = new View((records) => {
    for (const r of records) {
      const found =
        r.type === "characterData"
          ? needsSequences(r.target.textContent)
          : [...r.addedNodes].some((n) => needsSequences(n.textContent));
      if (found) {
        observer.disconnect();
        loadEmojiSequences(doc);
        return;
      }
    }
  });
  observer.observe(root, {
    childList: true,
    characterData: true,
    subtree: true,
  });
  return () => observer.disconnect();
}
