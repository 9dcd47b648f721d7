// Answering the program's native file chooser as a user would: wait until it
// has the keyboard (keys typed before that go nowhere), open its location
// field, type the path and press Return until the page shows the choice (the
// chooser's path completion may take the first Return for itself).
import { setTimeout as delay } from "node:timers/promises";

import { waitFor } from "./harness.mjs";

// `title` is "Open File" for one file, "Open Files" when several may be
// chosen; `chosen` tells when the page has the file.
export async function chooseFile(app, title, filePath, chosen) {
  const keys = (...args) => app.display.x("xdotool", args);
  const id = await waitFor(async () => (await app.windows.find(title))[0], {
    what: `the chooser "${title}"`,
    // GTK's first file chooser of a process is slow to appear on a busy machine.
    timeout: 60000,
  });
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
