import type { Appearance } from "../base/appearance/appearance";

/** Writes an appearance onto the document element. */
export function applyAppearanceTo(root: HTMLElement, a: Appearance): void {
  for (const [name, value] of Object.entries(a.attributes)) {
    if (value === null) root.removeAttribute(name);
    else root.setAttribute(name, value);
  }
  for (const [name, on] of Object.entries(a.classes))
    root.classList.toggle(name, on);
  root.style.fontSize = `${a.fontSizePx}px`;
}
