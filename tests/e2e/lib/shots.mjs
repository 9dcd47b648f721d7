// Screenshots of the pages at a given window size, written as PNG files.
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";

import { waitFor } from "./harness.mjs";

// Sets the main window's inner size (the web view) and waits until the page sees it.
export async function setViewport(app, width, height) {
  await app.invoke("plugin:window|set_size", { label: "main", width, height });
  await waitFor(
    () =>
      app.driver.execute("return [innerWidth, innerHeight]").then(
        ([w, h]) => w === width && h === height,
      ),
    { what: `a ${width}×${height} page` },
  );
}

// The page as shown, after fonts and images have loaded and two frames drawn.
export async function screenshot(app, file) {
  await app.driver.executeAsync(
    `const done = arguments[0];
     Promise.all([
       document.fonts.ready,
       ...[...document.images].map((i) => (i.complete ? null : i.decode().catch(() => null))),
     ]).then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));`,
  );
  const png = Buffer.from(await app.driver.command("GET", "/screenshot"), "base64");
  await mkdir(path.dirname(file), { recursive: true });
  await writeFile(file, png);
  return png;
}

// Reloads the page and waits for the new document's root and its settled
// layout (the connect form above the content arrives a moment later).
export async function reloadPage(app) {
  await app.driver.execute("window.__e2eOldPage = true; location.reload()");
  await settled(app);
}

export async function settled(app) {
  await waitFor(
    () =>
      app.driver.execute(
        `return !window.__e2eOldPage && !document.querySelector('[data-first-frame]') &&
           !!document.querySelector('[data-testid=app-root]') &&
           !!document.querySelector('[data-testid=connect-username], [data-testid=connected]')`,
      ),
    { what: "the page and its connect form" },
  );
}
