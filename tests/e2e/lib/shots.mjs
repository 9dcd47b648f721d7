// Screenshots of the pages at a given window size, written as PNG files.
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";

import assert from "node:assert/strict";

import { waitFor } from "./harness.mjs";
import { decodePng } from "./png.mjs";

// Sets the main window's inner size (the web view) and waits until the page sees it.
export async function setViewport(app, width, height) {
  await app.invoke("plugin:window|set_size", { label: "main", width, height });
  await waitFor(
    () =>
      app.driver
        .execute("return [innerWidth, innerHeight]")
        .then(([w, h]) => w === width && h === height),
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
  const png = Buffer.from(
    await app.driver.command("GET", "/screenshot"),
    "base64",
  );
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

// The page's root text and its picture once its fonts are in, with nothing
// focused and two frames drawn: to hold two drawings of one screen side by side.
// Whether the live page took the first frame over rather than drawing it
// again: the comments that part neighbouring texts in the frame are still
// there, which a page drawing its screen anew never makes.
export function takenOver(app) {
  return app.driver.execute(
    "return document.getElementById('root').innerHTML.includes('<!-- -->')",
  );
}

export async function screenLook(app) {
  const text = await app.driver.executeAsync(
    `const done = arguments[0];
     document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => {
       document.activeElement?.blur?.();
       requestAnimationFrame(() => requestAnimationFrame(() =>
         done(document.getElementById("root").innerText)));
     })));`,
  );
  const png = Buffer.from(
    await app.driver.command("GET", "/screenshot"),
    "base64",
  );
  return { text, png };
}

// The number of pixels that differ between two screenshots of one size.
export function differingPixels(a, b) {
  const [x, y] = [decodePng(a), decodePng(b)];
  assert.deepEqual([x.width, x.height], [y.width, y.height]);
  let count = 0;
  for (let j = 0; j < x.height; j++)
    for (let i = 0; i < x.width; i++) {
      const [p, q] = [x.rgb(i, j), y.rgb(i, j)];
      if (p.some((v, k) => Math.abs(v - q[k]) > 8)) count++;
    }
  return count;
}
