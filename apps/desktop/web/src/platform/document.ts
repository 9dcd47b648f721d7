import type { Appearance } from "../base/appearance/appearance";

/**
 * Writes an appearance onto the document element and its generated style
 * elements. What already holds is left alone: the page applies its settings
 * more than once at start, over a first frame that already shows them, and
 * a style element moved or an attribute written again makes the engine work
 * out and paint the whole window anew.
 */
export function applyAppearanceTo(root: HTMLElement, a: Appearance): void {
  for (const [name, value] of Object.entries(a.attributes)) {
    if (value === null) root.removeAttribute(name);
    else if (root.getAttribute(name) !== value) root.setAttribute(name, value);
  }
  for (const [name, on] of Object.entries(a.classes))
    root.classList.toggle(name, on);
  for (const prop of a.clearProperties) root.style.removeProperty(prop);
  const size = a.fontSizePx === null ? null : `${a.fontSizePx}px`;
  if (size !== null && root.style.fontSize !== size) root.style.fontSize = size;
  const doc = root.ownerDocument;
  // Later generated rules win over earlier ones, so they keep the given
  // order in the head; when they already stand in it (as the first frame
  // wrote them), none is moved.
  const kept = a.styles.filter(([, css]) => css !== null).map(([id]) => id);
  const found = Array.from(doc.head.querySelectorAll("style[id]"))
    .map((el) => el.id)
    .filter((id) => kept.includes(id));
  const inPlace = found.join("\n") === kept.join("\n");
  for (const [id, css] of a.styles) writeStyle(doc, id, css, !inPlace);
}

/**
 * Writes (or with null removes) one generated style element; appending keeps
 * the given order (`append` false leaves one already there in its place).
 */
export function writeStyle(
  doc: Document,
  id: string,
  css: string | null,
  append = true,
): void {
  const existing = doc.getElementById(id);
  if (css === null) {
    existing?.remove();
    return;
  }
  const el = existing ?? doc.createElement("style");
  if (!existing) el.id = id;
  if (el.textContent !== css) el.textContent = css;
  if (append || !existing) doc.head.appendChild(el);
}

/** Writes the personal theme (or, without tokens, removes it); the editor previews through it. */
export function applyPersonalTheme(
  root: HTMLElement,
  rule: string | null,
): void {
  writeStyle(root.ownerDocument, "cv-personal-theme", rule);
  root.classList.toggle("cv-personal-theme", rule !== null);
}
