import sequencesFile from "@fontsource/noto-color-emoji/files/noto-color-emoji-emoji-400-normal.woff2?url";

/**
 * The emoji font's whole file (5.6 MB) serves the emoji its split files
 * cannot draw: text characters written with a variation selector (a heart,
 * a warning sign, crossed swords, a satellite…) and sequences joined with a
 * zero-width joiner (an astronaut), whose parts the split files hold in
 * different families, so none of them draws the whole. Declared in the style
 * sheet, the engine opened it for any emoji on the first screen; it is
 * declared here instead, once a page shows such an emoji (the picker's grid,
 * a message, a status, a reaction), for the characters seen so far: the
 * split files stay faster for everything else.
 */
export const SEQUENCES_FAMILY = "Corvalen Emoji Sequences";

// The picker's own characters of this kind, whether or not a selector follows,
// unless it is the text selector: a warning sign asked for as text (the theme's
// sample warning, the board's tools) is drawn by the text fonts, and opening
// the whole file for it cost seconds of processor.
const PICKER =
  /[\u2328\u267B\u26A0\u270C\u270F\u2764\u3030\u{1F5A5}\u{1F5B1}](?!\uFE0E)/gu;
// A pictograph that is text by default, made an emoji by its selector; and a
// sequence of pictographs (each with a selector or a skin tone) joined by
// zero-width joiners.
const SEQUENCE =
  /(?:\p{Extended_Pictographic}(?:\uFE0F|[\u{1F3FB}-\u{1F3FF}])?\u200D)+\p{Extended_Pictographic}(?:\uFE0F|[\u{1F3FB}-\u{1F3FF}])?|(?!\p{Emoji_Presentation})\p{Extended_Pictographic}\uFE0F/gu;
// The selector and the joiner come from the same face as what they join.
const ALWAYS = [0x200d, 0xfe0f];

/** The characters of the text only the whole file draws right, in order. */
export function sequenceCharacters(text: string | null | undefined): number[] {
  if (!text) return [];
  const found = new Set<number>();
  for (const [m] of text.matchAll(PICKER)) found.add(m.codePointAt(0)!);
  if (/[\uFE0F\u200D]/.test(text))
    for (const [m] of text.matchAll(SEQUENCE))
      for (const c of m) found.add(c.codePointAt(0)!);
  for (const c of ALWAYS) found.delete(c);
  return [...found];
}

/** True when the text holds a character only the whole file draws right. */
export const needsSequences = (text: string | null | undefined) =>
  sequenceCharacters(text).length > 0;

const covered = new WeakMap<Document, Set<number>>();

const rangeOf = (chars: number[]) =>
  [...ALWAYS, ...chars]
    .map((c) => `U+${c.toString(16).toUpperCase()}`)
    .join(", ");

/**
 * Declares the whole file's face on the document for the given characters
 * not yet covered. Each declaration is a face of its own over the same file,
 * so characters met later add to the ones before.
 */
export function loadEmojiSequences(doc: Document, chars: number[]): void {
  const Face = doc.defaultView?.FontFace;
  if (!doc.fonts || !Face) return;
  let done = covered.get(doc);
  const fresh = chars.filter((c) => !done?.has(c));
  if (fresh.length === 0) return;
  if (!done) {
    done = new Set();
    covered.set(doc, done);
    // First in the emoji families from now on (see styles/emoji.css).
    const lead = doc.createElement("style");
    lead.textContent = `:root { --cv-emoji-lead: "${SEQUENCES_FAMILY}", }`;
    doc.head.appendChild(lead);
  }
  for (const c of fresh) done.add(c);
  doc.fonts.add(
    new Face(SEQUENCES_FAMILY, `url("${sequencesFile}") format("woff2")`, {
      display: "block",
      weight: "400",
      style: "normal",
      unicodeRange: rangeOf(fresh),
    }),
  );
}

/**
 * Declares the face for what the document shows, and keeps watching what is
 * added for characters it does not cover yet. Returns the stop.
 */
export function watchEmojiSequences(doc: Document): () => void {
  const View = doc.defaultView?.MutationObserver;
  if (!View) return () => {};
  const root = doc.documentElement;
  loadEmojiSequences(doc, sequenceCharacters(root.textContent));
  const observer = new View((records) => {
    const seen = new Set<number>();
    for (const r of records) {
      const texts =
        r.type === "characterData"
          ? [r.target.textContent]
          : [...r.addedNodes].map((n) => n.textContent);
      for (const text of texts)
        for (const c of sequenceCharacters(text)) seen.add(c);
    }
    if (seen.size > 0) loadEmojiSequences(doc, [...seen]);
  });
  observer.observe(root, {
    childList: true,
    characterData: true,
    subtree: true,
  });
  return () => observer.disconnect();
}
