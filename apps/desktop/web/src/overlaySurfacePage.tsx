// The overlay's styles go in as text of their own: imported as modules they
// would be shared with the main page's and change the order its sheets
// apply in.
import emoji from "./styles/emoji.css?inline";
import tokens from "./styles/tokens.css?inline";
import kit from "./styles/kit.css?inline";
import overlay from "./styles/overlay.css?inline";
import theme from "./styles/theme.css?inline";
import type { PageStart } from "./app/pageServices";
import { startOverlay } from "./app/startOverlay";
import { watchEmojiSequences } from "./platform/emojiSequences";

/** The overlay's surface once it is shown: its own styles and views, nothing of the main window. */
export function start(p: PageStart): void {
  // The appearance rules come last, so they win ties.
  for (const css of [emoji, tokens, kit, overlay, theme]) {
    const sheet = p.document.createElement("style");
    sheet.textContent = css;
    p.document.head.append(sheet);
  }
  watchEmojiSequences(p.document);
  p.mount.replaceChildren();
  startOverlay(p);
}
