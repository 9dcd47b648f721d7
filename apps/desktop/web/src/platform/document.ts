import type { Appearance } from "../base/appearance/appearance";

/** Writes an appearance onto the document element and its generated style elements. */
export function applyAppearanceTo(root: HTMLElement, a: Appearance): void {
  for (const [name, value] of Object.entries(a.attributes)) {
    if (value === null) root.removeAttribute(name);
    else root.setAttribute(name, value);
  }
  for (const [name, on] of Object.entries(a.classes))
    root.classList.toggle(name, on);
  for (const prop of a.clearProperties) root.style.removeProperty(prop);
  if (a.fontSizePx !== null) root.style.fontSize = `${a.fontSizePx}px`;
  const doc = root.ownerDocument;
  for (const [id, css] of a.styles) writeStyle(doc, id, css);
}

/** Writes (or with null removes) one generated style element; appending keeps the given order. */
export function writeStyle(
  doc: Document,
  id: string,
  css: string | null,
): void {
  const existing = doc.getElementById(id);
  if (css === null) {
    existing?.remove();
    return;
  }
  const el = existing ?? doc.createElement("style");
  el.id = id;
  if (el.textContent !== css) el.textContent = css;
  doc.head.appendChild(el);
}

/** Writes the personal theme (or, without tokens, removes it); the editor previews through it. */
export function applyPersonalTheme(
  root: HTMLElement,
  rule: string | null,
): void {
  writeStyle(root.ownerDocument, "cv-personal-theme", rule);
  root.classList.toggle("cv-personal-theme", rule !== null);
}
