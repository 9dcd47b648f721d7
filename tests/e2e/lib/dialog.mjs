// Answering the program's native file chooser as a user would: wait until it
// has the keyboard (keys typed before that go nowhere), open its location
// field, type the path and press Return until the page shows the choice (the
// chooser's path completion may take the first Return for itself).
import { setTimeout as delay } from "node:timers/promises";

import { waitFor } from "./harness.mjs";

// `title` is "Open File" for one file, "Open Files" when several may be
// chosen; `chosen` tells when the page has the file.
// `reopen`, when given, presses the page's button again if no chooser has come
// up for a while, as a user would when a click seems to go nowhere.
export async function chooseFile(app, title, filePath, chosen, { reopen } = {}) {
  const keys = (...args) => app.display.x("xdotool", args);
  const find = async () => (await app.windows.find(title))[0];
  let id;
  for (let attempt = 0; !id && attempt < 3; attempt++) {
    if (attempt > 0) await reopen();
    id = await waitFor(find, {
      what: `the chooser "${title}"`,
      // GTK's first file chooser of a process is slow to appear on a busy machine.
      timeout: reopen ? 20000 : 60000,
    }).catch((error) => {
      if (!reopen || attempt === 2) throw error;
      return undefined;
    });
  }
  await waitFor(async () => (await keys("getactivewindow").catch(() => "")).trim() === id, {
    what: `the chooser "${title}" active`,
    timeout: 60000,
  });
  await keys("key", "ctrl+l");
  await keys("type", "--delay", "20", filePath);
  // Once the chooser has closed, a Return would reach the page instead.
  const shown = () => keys("search", "--onlyvisible", "--name", `^${title}$`).then(() => true, () => false);
  await waitFor(
    async () => {
      if (await shown()) await keys("key", "Return");
      await delay(500);
      return chosen();
    },
    { what: `the page to receive ${filePath}` },
  );
}
