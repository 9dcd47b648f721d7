import "./styles/fonts.css";
import "./styles/emoji.css";
import "./styles/tokens.css";
import "./styles/kit.css";
import "./styles/screens.css";
import "./styles/server.css";
import "./styles/ops.css";
import "./styles/devices.css";
import "./styles/dock.css";
import "./styles/catalog.css";
import "./styles/logistics.css";
import "./styles/missions.css";
import "./styles/org.css";
import "./styles/calendar.css";
import "./styles/voice.css";
import "./styles/community.css";
import "./styles/overlay.css";
import type { PageStart } from "./app/pageServices";
import { startMain } from "./app/startMain";
import { checkServedFonts, fontReport } from "./platform/fonts";
import { deferServedFontCheck, recordServedFonts } from "./platform/fontState";
import { watchEmojiSequences } from "./platform/emojiSequences";
import { traceStartup } from "./platform/startupTrace";
// The appearance rules load after every other style sheet, so they win ties.
import "./styles/theme.css";

/** The main window's page. */
export function start(p: PageStart): void {
  traceStartup("main page scripts evaluated");
  deferServedFontCheck(() => {
    void checkServedFonts(p.document.fonts).then((result) => {
      const { level, text } = fontReport(result);
      console[level](text);
      window.__cvFonts = result;
      recordServedFonts(result);
    });
  });
  watchEmojiSequences(p.document);
  startMain(p);
}
