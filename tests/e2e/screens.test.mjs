// Pictures of the screens for people to look at (build/screenshots/), at the
// smallest and a large window size: the local screens dark and light, English
// and German, every section of a community signed in to the test server; and
// a check that every emoji of the picker and every interface icon is drawn,
// not a missing-glyph box.
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  buildDir,
  startCommunityServer,
  startProgram,
  waitFor,
} from "./lib/harness.mjs";
import {
  click,
  clickInToolbar,
  element,
  hover,
  KEY,
  press,
  reloadInTheme,
  signIn,
} from "./lib/page.mjs";
import { bandedPng } from "./lib/png.mjs";
import { reloadPage, screenshot, setViewport, settled } from "./lib/shots.mjs";

const OUT = path.join(buildDir, "screenshots");
const SIZES = [
  [800, 600],
  [1920, 1080],
];
const LOOKS = [
  { theme: "dark", locale: "en" },
  { theme: "light", locale: "en" },
  { theme: "dark", locale: "de" },
  { theme: "light", locale: "de" },
];

// Puts the look into the stored settings and reloads the page with it.
async function useLook(app, { theme, locale }) {
  const settings = await app.invoke("get_settings");
  await app.invoke("update_settings", {
    settings: {
      ...settings,
      theme,
      locale,
      themePreset: theme === "light" ? "warm-light" : "rivuzez-dark",
    },
  });
  await reloadPage(app);
}

async function openChannel(app, name) {
  await setViewport(app, 1100, 720);
  await click(app, `[data-channel-name="${name}"]`);
  await element(app, '[data-testid="chat-view"] h2', { text: `# ${name}` });
}

async function shootAll(app, name, { prepare } = {}) {
  for (const [width, height] of SIZES) {
    await setViewport(app, width, height);
    if (prepare) await prepare(width);
    await screenshot(app, path.join(OUT, `${name}-${width}x${height}.png`));
  }
}

describe("the local screens", () => {
  const place = {};
  before(async () => {
    place.files = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-screens-"));
    place.app = await startProgram({
      windowManager: true,
      screen: "1940x1120x24",
    });
    await settled(place.app);
  });
  after(async () => {
    await place.app?.close();
    await rm(place.files, { recursive: true, force: true });
  });

  test("first screen of a fresh workspace", async () => {
    const app = place.app;
    for (const look of LOOKS) {
      await useLook(app, look);
      await element(app, '[data-testid="no-channels"]');
      await shootAll(app, `first-${look.theme}-${look.locale}`);
    }
  });

  test("a channel with a picture, reactions and an edit; search with its scope list; the identity editor; four settings categories", async () => {
    const app = place.app;
    const image = path.join(place.files, "route-map.png");
    await writeFile(image, bandedPng(480, 270));
    const ch = await app.invoke("create_channel", { name: "squadron-ops" });
    const first = await app.invoke("send_message", {
      channelId: ch.id,
      body: "Welcome aboard! **Briefing** at 20:00 in the hangar.",
    });
    const second = await app.invoke("send_message", {
      channelId: ch.id,
      body: "Bring your ships 🚀",
    });
    await app.invoke("edit_message", {
      messageId: second.id,
      body: "Bring your ships and fuel 🚀",
    });
    for (const emoji of ["👍", "❤️", "🎉"])
      await app.invoke("toggle_reaction", { messageId: first.id, emoji });
    const attachment = await app.invoke("attach_file", { sourcePath: image });
    await app.invoke("send_message", {
      channelId: ch.id,
      body: "Route for tonight",
      attachments: [attachment],
    });

    for (const look of LOOKS) {
      await useLook(app, look);
      const tag = `${look.theme}-${look.locale}`;
      await openChannel(app, "squadron-ops");
      await element(app, '[data-testid="attachment-image"] img');
      await shootAll(app, `channel-${tag}`, {
        prepare: (width) =>
          width < 900
            ? null
            : hover(app, '[data-testid="message"]:nth-of-type(2)'),
      });
      await shootAll(app, `identity-${tag}`, {
        prepare: async (width) => {
          if (width < 900) {
            await click(app, '[data-testid="show-navigation"]');
          }
          await click(app, '[data-testid="nav-profile"]');
          await element(app, '[data-testid="local-identity"]');
        },
      });
      await openChannel(app, "squadron-ops");
      await shootAll(app, `search-${tag}`, {
        // The channel may still be settling (which closes search), so each
        // step is taken again until the scope list stands open.
        prepare: () =>
          waitFor(
            async () => {
              const [searching, listed] = await app.driver.execute(
                "return [!!document.querySelector('[data-testid=chat-search-scope]'), !!document.querySelector('[role=listbox]')]",
              );
              if (listed) return true;
              await app.driver.execute(
                "document.querySelector(arguments[0])?.click()",
                [
                  searching
                    ? '[data-testid="chat-search-scope"]'
                    : '[data-testid="open-search"]',
                ],
              );
              return false;
            },
            { what: "the search bar with its scope list open", interval: 200 },
          ),
      });
      await reloadPage(app);
      for (const category of ["appearance", "accessibility", "chat", "about"]) {
        await shootAll(app, `settings-${category}-${tag}`, {
          prepare: async (width) => {
            if (width < 900)
              await click(app, '[data-testid="show-navigation"]');
            await click(app, '[data-testid="nav-settings"]');
            await click(app, `[data-testid="settings-category-${category}"]`);
          },
        });
      }
    }
  });

  test("every emoji of the picker and every interface icon is drawn", async () => {
    const app = place.app;
    await useLook(app, { theme: "dark", locale: "en" });
    await openChannel(app, "squadron-ops");
    await clickInToolbar(
      app,
      '[data-testid="message"]:nth-of-type(2) [aria-label="Add reaction"]',
    );
    await element(app, '[data-testid="emoji-picker"]');
    await app.driver.setTimeouts({ script: 120000 });
    // Each emoji is drawn with the font its cell uses and compared with the
    // missing-glyph box of that font. Icons are drawn shapes: each must have
    // an area.
    const report = await app.driver.executeAsync(
      `const done = arguments[0];
       const picker = document.querySelector('[data-testid=emoji-picker]');
       const tabs = [...picker.querySelectorAll('[role=tab]')];
       const seen = new Map();
       const collect = () => {
         for (const cell of picker.querySelectorAll('.cv-emoji-cell, [role=tab]'))
           seen.set(cell.textContent, getComputedStyle(cell).fontFamily);
       };
       const canvas = document.createElement('canvas');
       canvas.width = canvas.height = 48;
       const g = canvas.getContext('2d', { willReadFrequently: true });
       // The pixels of a text: a glyph differs from the missing-glyph box
       // (a code point no font has) and has ink.
       const pixels = (text, family) => {
         g.clearRect(0, 0, 48, 48);
         g.font = '32px ' + family;
         g.fillText(text, 4, 38);
         return g.getImageData(0, 0, 48, 48).data;
       };
       const drawn = (text, family) => {
         const d = pixels(text, family);
         const box = pixels('\u{10FFFD}', family);
         let ink = 0, differ = 0;
         for (let i = 3; i < d.length; i += 4) {
           if (d[i] > 128) ink++;
           if (Math.abs(d[i] - box[i]) > 64) differ++;
         }
         return ink > 20 && differ > 20;
       };
       (async () => {
         collect();
         for (const tab of tabs) {
           tab.click();
           await new Promise((r) => requestAnimationFrame(r));
           collect();
         }
         await document.fonts.ready;
         const missing = [];
         for (const [text, family] of seen) {
           await document.fonts.load('32px ' + family, text).catch(() => null);
           if (!drawn(text, family)) missing.push(text);
         }
         // Icons of a toolbar that is not showing have no box to check.
         const shown = [...document.querySelectorAll('svg[data-icon]')].filter(
           (svg) => svg.getClientRects().length > 0,
         );
         const flat = shown
           .filter((svg) => { const b = svg.getBBox(); return !(b.width > 0 && b.height > 0); })
           .map((svg) => svg.dataset.icon);
         done({ emoji: seen.size, missing, icons: shown.length, flat });
       })();`,
    );
    assert.ok(
      report.emoji >= 160,
      `the picker's emoji were collected (${report.emoji})`,
    );
    assert.deepEqual(report.missing, [], "emoji drawn as boxes or not at all");
    assert.ok(report.icons >= 8, "icons were found");
    assert.deepEqual(report.flat, [], "icons without a drawn shape");
  });
});

// Every section of the community's sidebar, from the first to "Explore".
const COMMUNITY_SECTIONS = [
  "dock",
  "calendar",
  "workspace",
  "missions",
  "operations",
  "logistics",
  "catalog",
  "knowledge",
  "training",
  "analytics",
  "packs",
  "automation",
  "profile",
  "settings",
  "status",
  "mission",
  "tactical",
  "onboarding",
];

describe("the community screens", () => {
  const place = {};
  before(async () => {
    place.server = await startCommunityServer();
    await place.server.seed({
      accounts: [
        {
          username: "ada",
          password: "correct horse",
          displayName: "Ada Lovelace",
          roleIds: ["role-admin"],
        },
        {
          username: "bea",
          password: "correct horse",
          displayName: "Bea Brandt",
          roleIds: ["role-member"],
        },
      ],
    });
    place.app = await startProgram({
      windowManager: true,
      screen: "1940x1120x24",
    });
    await settled(place.app);
    await setViewport(place.app, 1280, 800);
    await signIn(place.app, place.server.url, "ada");
  });
  after(async () => {
    await place.app?.close();
    await place.server?.close();
  });

  // Opens a section from the sidebar at a middle size, where the sidebar shows.
  async function openSection(app, section) {
    await setViewport(app, 1280, 800);
    const listed = await app.driver.execute(
      `return !!document.querySelector('[data-testid="nav-${section}"]')`,
    );
    if (!listed) await click(app, '[data-testid="nav-explore"]');
    await click(app, `[data-testid="nav-${section}"]`);
    await element(app, `[data-testid="nav-${section}"][aria-current="page"]`);
  }

  // The page takes a stored look on reload; signed in again if it asks.
  async function lookAgain(app, theme) {
    if ((await reloadInTheme(app, theme)) === "signed-out")
      await signIn(app, place.server.url, "ada");
  }

  test("every section dark, a handful light and in German, the palette", async () => {
    const app = place.app;
    for (const section of COMMUNITY_SECTIONS) {
      await openSection(app, section);
      await shootAll(app, `community-${section}-dark`);
    }
    const settings = await app.invoke("get_settings");
    await app.invoke("update_settings", {
      settings: { ...settings, theme: "light", themePreset: "warm-light" },
    });
    await lookAgain(app, "light");
    for (const section of [
      "dock",
      "calendar",
      "operations",
      "knowledge",
      "settings",
    ]) {
      await openSection(app, section);
      await shootAll(app, `community-${section}-light`);
    }
    await app.invoke("update_settings", {
      settings: { ...settings, theme: "dark", locale: "de" },
    });
    await lookAgain(app, "dark");
    for (const section of [
      "operations",
      "logistics",
      "training",
      "calendar",
      "onboarding",
      "settings",
    ]) {
      await openSection(app, section);
      await shootAll(app, `community-${section}-dark-de`);
    }
    await app.invoke("update_settings", {
      settings: { ...settings, theme: "dark", locale: "en" },
    });
    await lookAgain(app, "dark");
    await openSection(app, "dock");
    await press(app, KEY.control, "k");
    await element(app, '[data-testid="palette-input"]');
    await shootAll(app, "community-palette-dark");
  });
});
