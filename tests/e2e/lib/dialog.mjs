// Answering the program's native file chooser as a user would: wait until it
// has the keyboard (keys typed before that go nowhere), open its location
// field, type the path and press Return until the page shows the choice (the
// chooser's path completion may take a Return for itself).
import { setTimeout as delay } from "node:timers/promises";

import { waitFor } from "./harness.mjs";

// `title` is "Open File" for one file, "Open Files" when several may be
// chosen; `chosen` tells when the page has the file. A chooser that does not
// come up fails the test: the page's button is never pressed again.
export async function chooseFile(app, title, filePath, chosen) {
  const { keys, shown } = await activeChooser(app, title);
  // Keys sent while the location field is still opening are lost, so every
  // few presses of Return the field is filled again.
  await waitFor(
    async () => {
      for (let press = 0; press < 3; press++) {
        if (!(await shown())) break;
        if (press === 0) {
          await keys("key", "ctrl+l");
          await keys("key", "ctrl+a");
          await keys("type", "--delay", "20", filePath);
        }
        await keys("key", "Return");
        await delay(500);
        if (await chosen()) return true;
      }
      return chosen();
    },
    { what: `the page to receive ${filePath}`, timeout: 30000 },
  );
}

// Answering the program's save chooser: "Return" takes the folder and name it
// opened with, "Escape" cancels. The key is pressed until `answered` tells
// that the page has the outcome (a key sent before the chooser has the
// keyboard goes nowhere).
export async function answerSave(app, key, answered) {
  const { keys, shown } = await activeChooser(app, "Save File");
  await waitFor(
    async () => {
      if (await shown()) await keys("key", key);
      await delay(500);
      return answered();
    },
    {
      what: `the page to receive the chooser's answer to ${key}`,
      timeout: 30000,
    },
  );
}

// The chooser once it has the keyboard, with the means to type into it and
// to tell whether it is still up (once it has closed, keys would reach the
// page instead).
async function activeChooser(app, title) {
  const keys = (...args) => app.display.x("xdotool", args);
  const id = await waitFor(async () => (await app.windows.find(title))[0], {
    what: `the chooser "${title}"`,
    // GTK's first file chooser of a process is slow to appear on a busy machine.
    timeout: 60000,
  });
  // The window manager may keep the focus on main: a chooser opened by a
  // page call carries no fresh user time, so it is activated as a user would
  // click it.
  await waitFor(
    async () => {
      if ((await keys("getactivewindow").catch(() => "")).trim() === id)
        return true;
      await keys("windowactivate", id).catch(() => {});
      return false;
    },
    { what: `the chooser "${title}" active`, timeout: 60000, interval: 250 },
  );
  const shown = () =>
    keys("search", "--onlyvisible", "--name", `^${title}$`).then(
      () => true,
      () => false,
    );
  return { keys, shown };
}
