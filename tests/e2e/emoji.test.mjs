// Emoji are drawn by the shipped colour emoji font wherever they appear, even
// where the system's sans face has a monochrome glyph of its own (DejaVu Sans
// draws 😀, 😂 and ☺): every emoji of the picker and of a message, checked on
// screenshots of the page. The message holds the kinds the font's split files
// cannot draw alone: text characters made emoji by a selector (crossed
// swords, an aeroplane, a satellite…) and a sequence joined by a zero-width
// joiner (an astronaut).
import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { buildDir, startProgram, waitFor } from "./lib/harness.mjs";
import { click, clickInToolbar, element } from "./lib/page.mjs";
import { decodePng } from "./lib/png.mjs";
import { reloadPage, setViewport } from "./lib/shots.mjs";

const OUT = path.join(buildDir, "screenshots");
const MESSAGE = "😀 ☺ 😂 ❤️ ⚔️ ✈️ 🛰️ 🗺️ ⛏️ 🛠️ 🧑‍🚀";

const place = {};
before(async () => {
  await mkdir(OUT, { recursive: true });
  place.app = await startProgram({ windowManager: true });
});
after(async () => {
  await place.app?.close();
});

// The boxes of the glyphs to check, each with its text: the picker's cells
// and tabs, or each emoji of the message's body. The glyphs are then drawn
// in a text colour no emoji uses, on grey: a glyph of a text face (or the
// missing-glyph box) takes that colour, a colour emoji keeps its own.
const PREPARE = `
  const [css] = arguments;
  const boxes = [];
  const add = (text, r) => boxes.push({ text, x: r.left, y: r.top, w: r.width, h: r.height });
  for (const el of document.querySelectorAll(css)) {
    if (el.matches(".cv-message-body")) {
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        for (const part of new Intl.Segmenter().segment(n.data)) {
          const range = document.createRange();
          range.setStart(n, part.index);
          range.setEnd(n, part.index + part.segment.length);
          if (part.segment.trim()) add(part.segment, range.getBoundingClientRect());
        }
      }
    } else add(el.textContent, el.getBoundingClientRect());
    el.style.color = "rgb(255, 0, 255)";
    el.style.background = "rgb(128, 128, 128)";
  }
  return boxes;`;

// Whether the faces every glyph needs are in; asks for them as it goes.
const LOADED = `
  const [css] = arguments;
  return [...document.querySelectorAll(css)].every((el) => {
    const style = getComputedStyle(el);
    const font = style.fontSize + " " + style.fontFamily;
    document.fonts.load(font, el.textContent).catch(() => {});
    return document.fonts.check(font, el.textContent);
  });`;

const TWO_FRAMES = `const done = arguments[0];
  requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`;

// The glyphs whose box on a screenshot holds the text colour (a monochrome
// glyph or the missing-glyph box) or nothing drawn at all.
async function wrongGlyphs(app, css, name) {
  const boxes = await app.driver.execute(PREPARE, [css]);
  await waitFor(() => app.driver.execute(LOADED, [css]), {
    what: `the faces of ${name}`,
  });
  await app.driver.executeAsync(TWO_FRAMES);
  const png = Buffer.from(
    await app.driver.command("GET", "/screenshot"),
    "base64",
  );
  await writeFile(path.join(OUT, `emoji-${name}.png`), png);
  const shot = decodePng(png);
  const wrong = [];
  for (const b of boxes) {
    let textColour = 0;
    let ink = 0;
    for (
      let y = Math.max(0, Math.floor(b.y));
      y < Math.min(shot.height, Math.ceil(b.y + b.h));
      y++
    )
      for (
        let x = Math.max(0, Math.floor(b.x));
        x < Math.min(shot.width, Math.ceil(b.x + b.w));
        x++
      ) {
        const [r, g, bl] = shot.rgb(x, y);
        if (r > 220 && bl > 220 && g < 40) textColour++;
        if (
          Math.max(Math.abs(r - 128), Math.abs(g - 128), Math.abs(bl - 128)) >
          40
        )
          ink++;
      }
    if (textColour > 3 || ink - textColour < 20)
      wrong.push(
        `${b.text} (${textColour} in the text colour of ${ink} drawn)`,
      );
  }
  await app.driver.execute(
    "for (const el of document.querySelectorAll(arguments[0])) { el.style.color = ''; el.style.background = ''; }",
    [css],
  );
  return { wrong, count: boxes.length };
}

// Runs first: what the start opened, before any other emoji is shown.
test("the first screen's emoji come from their own small face alone, in colour", async () => {
  const app = place.app;
  const icon = ".cv-sidebar-title .cv-emoji";
  const bell = '[data-testid="notify-bell"] [aria-hidden="true"]';
  await element(app, icon, { text: "\u{1F406}" });
  await element(app, bell, { text: "\u{1F514}" });
  const shown = await wrongGlyphs(app, `${icon}, ${bell}`, "first-screen");
  assert.equal(shown.count, 2);
  assert.deepEqual(shown.wrong, []);
  // Drawn, and no split file opened for them: each holds over 1 MB of glyphs
  // to decode at start.
  const opened = await app.driver.execute(
    "return [...document.fonts].filter((f) => f.status !== 'unloaded' && f.family.startsWith('Corvalen Emoji')).map((f) => f.family)",
  );
  assert.deepEqual(opened, ["Corvalen Emoji First"]);
});

test("every emoji of the picker and of a message is drawn in colour, none as a text glyph or a box", async () => {
  const app = place.app;
  const ch = await app.invoke("create_channel", { name: "emoji" });
  await app.invoke("send_message", { channelId: ch.id, body: MESSAGE });
  await reloadPage(app);
  await setViewport(app, 1280, 800);
  await click(app, '[data-channel-name="emoji"]');
  await element(app, '[data-testid="message"] .cv-message-body', {
    text: "😀",
  });

  const message = await wrongGlyphs(
    app,
    '[data-testid="message"] .cv-message-body',
    "message",
  );
  assert.equal(message.count, 11);
  assert.deepEqual(message.wrong, []);

  await clickInToolbar(
    app,
    '[data-testid="message"] [aria-label="Add reaction"]',
  );
  await element(app, '[data-testid="emoji-picker"]');
  const tabs = await app.driver.execute(
    "return [...document.querySelectorAll('[data-testid=emoji-picker] [role=tab]')].length",
  );
  assert.ok(tabs >= 8, `the picker's tabs (${tabs})`);
  let cells = 0;
  for (let i = 0; i < tabs; i++) {
    await app.driver.execute(
      "document.querySelectorAll('[data-testid=emoji-picker] [role=tab]')[arguments[0]].click()",
      [i],
    );
    await element(
      app,
      `[data-testid="emoji-picker"] [role="tab"]:nth-of-type(${i + 1})[aria-selected="true"]`,
    );
    const tab = await wrongGlyphs(
      app,
      '[data-testid="emoji-picker"] .cv-emoji-cell, [data-testid="emoji-picker"] [role=tab]',
      `picker-${i}`,
    );
    cells += tab.count;
    assert.deepEqual(tab.wrong, [], `tab ${i + 1}`);
  }
  assert.ok(cells >= 160, `the picker's emoji were checked (${cells})`);
});
