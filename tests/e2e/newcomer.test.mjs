// The local workspace as a newcomer meets it, through the real program's
// pages: the first screen, making a channel, the chat around edits and
// pictures, the saves' feedback, the keys and the window-size rules.
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { startProgram, waitFor } from "./lib/harness.mjs";
import {
  ENTER,
  KEY,
  click,
  clickInToolbar,
  element,
  focusedTestId,
  hover,
  press,
  rectOf,
  seriousViolations,
  setValue,
  textOf,
  type,
} from "./lib/page.mjs";
import { bandedPng } from "./lib/png.mjs";
import { reloadPage, setViewport, settled } from "./lib/shots.mjs";

const channelButton = (name) =>
  `[data-testid="channel-list"] button[data-channel-name="${name}"]`;
const chatTitle = '[data-testid="chat-view"] h2';

async function noSeriousViolations(app, where) {
  assert.deepEqual(await seriousViolations(app), [], where);
}

describe("a fresh workspace", () => {
  const place = {};
  before(async () => {
    place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-newcomer-"));
  });
  after(async () => {
    await place.app?.close();
    await rm(place.dir, { recursive: true, force: true });
  });
  const start = async () => {
    await place.app?.close();
    place.app = await startProgram({
      stateDir: place.dir,
      windowManager: true,
    });
    await settled(place.app);
    await setViewport(place.app, 1100, 720);
    return place.app;
  };

  test("opens on a usable screen, makes a channel inside the sidebar, and reopens it after a restart", async () => {
    let app = await start();
    await element(app, '[data-testid="no-channels"]');
    await noSeriousViolations(app, "first screen");

    await click(app, '[data-testid="create-channel"]');
    await type(app, '[data-testid="new-channel"]', "squadron-ops");
    const sidebar = await rectOf(app, '[data-testid="sidebar"]');
    for (const part of [
      '[data-testid="new-channel"]',
      '[data-testid="add-channel"]',
    ]) {
      const box = await rectOf(app, part);
      assert.ok(
        box.left >= sidebar.left && box.right <= sidebar.right,
        `${part} inside the sidebar`,
      );
    }
    assert.equal(
      await app.driver.execute(
        "const s = document.querySelector('[data-testid=sidebar]'); return s.scrollWidth <= s.clientWidth;",
      ),
      true,
      "no sideways scrolling in the sidebar",
    );
    await click(app, '[data-testid="add-channel"]');
    await element(app, chatTitle, { text: "# squadron-ops" });
    await noSeriousViolations(app, "channel");

    app = await start();
    await element(app, chatTitle, { text: "# squadron-ops" });
  });

  test("a section that needs a server says what it will show and points to the connect form", async () => {
    const app = place.app;
    await click(app, '[data-testid="nav-operations"]');
    const text = await textOf(app, '[data-testid="server-section"]');
    assert.match(text, /Operations will show/);
    assert.match(text, /Connect to a community server with the form above/);
    await element(app, '[data-testid="connect-username"]');
    await noSeriousViolations(app, "server section");
  });
});

describe("the local chat", () => {
  const place = {};
  before(async () => {
    place.files = await mkdtemp(
      path.join(tmpdir(), "corvalen-e2e-newcomer-files-"),
    );
    place.image = path.join(place.files, "route-map.png");
    await writeFile(place.image, bandedPng(480, 320));
    place.app = await startProgram({ windowManager: true });
    await settled(place.app);
    await setViewport(place.app, 1100, 720);
  });
  after(async () => {
    await place.app?.close();
    await rm(place.files, { recursive: true, force: true });
  });

  test("a channel ending in a picture opens at the bottom; replies are not offered; the edited mark keeps clear of the text", async () => {
    const app = place.app;
    const ch = await app.invoke("create_channel", { name: "hangar" });
    for (let i = 1; i <= 14; i++)
      await app.invoke("send_message", {
        channelId: ch.id,
        body: `Line ${i} of the briefing`,
      });
    const attachment = await app.invoke("attach_file", {
      sourcePath: place.image,
    });
    await app.invoke("send_message", {
      channelId: ch.id,
      body: "",
      attachments: [attachment],
    });
    await reloadPage(app);
    await click(app, channelButton("hangar"));
    await element(app, '[data-testid="attachment-image"] img');
    await waitFor(
      () =>
        app.driver.execute(
          `const img = document.querySelector('[data-testid=attachment-image] img');
           const list = document.querySelector('[data-testid=message-list]');
           return img.complete && img.naturalWidth > 0 &&
             list.scrollHeight - list.scrollTop - list.clientHeight <= 2;`,
        ),
      { what: "the list scrolled to the bottom under the loaded picture" },
    );

    const last = '[data-testid="message"]:last-of-type';
    await type(app, '[data-testid="composer-input"]', `first${ENTER}`);
    await element(app, last, { text: "first" });
    await type(app, '[data-testid="composer-input"]', `second line${ENTER}`);
    await element(app, last, { text: "second line" });
    await hover(app, last);
    assert.equal(
      await app.driver.execute(
        "return !!document.querySelector(arguments[0] + ' [aria-label=Reply]')",
        [last],
      ),
      false,
      "no Reply in local mode",
    );
    await clickInToolbar(app, `${last} [aria-label="Edit"]`);
    await type(app, `${last} textarea`, ` more${ENTER}`);
    await element(app, `${last} [data-testid="edited-mark"]`);
    assert.match(
      await textOf(app, `${last} .cv-message-main`),
      /second line more/,
    );
    assert.equal(
      await focusedTestId(app),
      "composer-input",
      "the caret is back in the composer",
    );
    const mark = await rectOf(app, `${last} [data-testid="edited-mark"]`);
    const body = await rectOf(app, `${last} .cv-message-main > :first-child`);
    const gutter = await rectOf(app, `${last} .cv-message-gutter`);
    assert.ok(
      mark.left >= gutter.right,
      "the edited mark is not in the gutter",
    );
    assert.ok(
      mark.top >= body.bottom - 1 || mark.left >= body.right,
      "the edited mark does not cover the text",
    );

    // Delete asks once more, then leaves the caret in the composer.
    await clickInToolbar(app, `${last} [aria-label="Delete"]`);
    await clickInToolbar(app, `${last} [aria-label="Delete?"]`);
    await waitFor(
      () => textOf(app, last).then((t) => !t.includes("second line")),
      {
        what: "the message gone",
      },
    );
    assert.equal(await focusedTestId(app), "composer-input");
  });

  test("Enter in the emoji search picks the first hit; a skip link leads to the messages", async () => {
    const app = place.app;
    const last = '[data-testid="message"]:last-of-type';
    console.time("emoji");
    await clickInToolbar(app, `${last} [aria-label="Add reaction"]`);
    console.timeLog("emoji");
    await type(app, '[data-testid="emoji-search"]', `rocket${ENTER}`);
    console.timeLog("emoji");
    await element(app, `${last} [data-testid="reaction"]`, { text: "🚀" });

    // The link comes first in the keyboard order and shows once focused.
    assert.equal(
      await app.driver.execute(
        "return document.querySelector('a[href], button, input, textarea, select, [tabindex]').dataset.testid",
      ),
      "skip-to-messages",
    );
    await app.driver.execute(
      "document.querySelector('[data-testid=skip-to-messages]').focus()",
    );
    const link = await rectOf(app, '[data-testid="skip-to-messages"]');
    assert.ok(link.top >= 0, "the focused link is in view");
    await press(app, ENTER);
    await waitFor(
      () =>
        app.driver.execute(
          "return document.activeElement?.parentElement?.closest('#cv-messages') !== null && document.activeElement?.dataset.testid === 'message'",
        ),
      { what: "a message of the log focused" },
    );
  });

  test("opening a picture with no program for it says so in a sentence", async () => {
    const app = place.app;
    await click(app, '[data-testid="attachment-image"]');
    const text = await waitFor(
      () => textOf(app, '[data-testid="chat-error"]').then((t) => t || null),
      { what: "the chat's error line" },
    );
    assert.doesNotMatch(text, /registered as handling/);
  });

  test("keys: channel steps, back and forward, and the tactical section", async () => {
    const app = place.app;
    await app.invoke("create_channel", { name: "mess-hall" });
    await reloadPage(app);
    await element(app, chatTitle, { text: "# hangar" });
    await click(app, channelButton("mess-hall"));
    await element(app, chatTitle, { text: "# mess-hall" });
    await app.driver.execute("document.activeElement.blur()");
    await press(app, KEY.alt, KEY.left);
    await element(app, chatTitle, { text: "# hangar" });
    await press(app, KEY.alt, KEY.right);
    await element(app, chatTitle, { text: "# mess-hall" });
    await press(app, KEY.control, "j");
    await element(app, chatTitle, { text: "# hangar" });
    await press(app, KEY.control, KEY.shift, "t");
    await element(app, '[data-testid="section-title"]', { text: "Tactical" });
    await press(app, KEY.alt, KEY.left);
    await element(app, chatTitle, { text: "# hangar" });
  });
});

describe("the local forms", () => {
  const app = {};
  before(async () => {
    app.it = await startProgram({ windowManager: true });
    await settled(app.it);
    await setViewport(app.it, 1100, 720);
  });
  after(() => app.it?.close());

  test("a workspace save is confirmed; the name stops at the host's limit; a blank name says what it needs", async () => {
    const a = app.it;
    await click(a, '[data-testid="nav-explore"]');
    await click(a, '[data-testid="nav-workspace"]');
    await setValue(a, '[data-testid="workspace-name-input"]', "n".repeat(41));
    assert.equal(
      await a.driver.execute(
        "return document.querySelector('[data-testid=workspace-name-input]').value.length",
      ),
      40,
    );
    await setValue(a, '[data-testid="workspace-name-input"]', "");
    assert.match(
      await textOf(a, '[data-testid="workspace-save-error"]'),
      /Enter a name/,
    );
    await setValue(a, '[data-testid="workspace-name-input"]', "Hangar Seven");
    await click(a, '[data-testid="save-workspace"]');
    await element(a, '[data-testid="workspace-saved"]', { text: "Saved" });
    assert.equal(
      await a.driver.execute(
        "return document.querySelector('[data-testid=save-workspace]').disabled",
      ),
      true,
    );
    await noSeriousViolations(a, "workspace");
  });

  test("setting a status keeps a typed name", async () => {
    const a = app.it;
    await click(a, '[data-testid="nav-profile"]');
    await setValue(a, '[data-testid="display-name"]', "Kestrel");
    await setValue(
      a,
      '[data-testid="custom-status"] input:not(.cv-status-emoji)',
      "On patrol",
    );
    await click(a, '[data-testid="set-status"]');
    await element(a, '[data-testid="status-saved"]');
    assert.equal(
      await a.driver.execute(
        "return document.querySelector('[data-testid=display-name]').value",
      ),
      "Kestrel",
    );
    await click(a, '[data-testid="save-profile"]');
    await element(a, '[data-testid="profile-saved"]');
    assert.equal((await a.invoke("get_profile")).displayName, "Kestrel");
    await noSeriousViolations(a, "profile");
    await click(a, '[data-testid="nav-settings"]');
    await element(a, '[data-testid="settings-page"]');
    await noSeriousViolations(a, "settings");
  });

  test("below 900 px wide the sidebar starts hidden and floats over a scrim; below 820 px high it is compact", async () => {
    const a = app.it;
    await setViewport(a, 850, 700);
    await element(a, '[data-testid="nav-strip"]');
    assert.equal(await rectOf(a, '[data-testid="sidebar"]'), null);
    await click(a, '[data-testid="show-navigation"]');
    await element(a, '[data-testid="sidebar"][data-floating="true"]');
    await element(a, '[data-testid="sidebar-scrim"]');
    assert.equal(
      await a.driver.execute(
        "return document.querySelector('[data-testid=sidebar]').dataset.compact",
      ),
      "true",
    );
    await noSeriousViolations(a, "floating sidebar");
    await press(a, KEY.escape);
    await waitFor(
      () => rectOf(a, '[data-testid="sidebar"]').then((r) => r === null),
      {
        what: "the sidebar hidden by Escape",
      },
    );
    await click(a, '[data-testid="show-navigation"]');
    await click(a, '[data-testid="nav-settings"]');
    await waitFor(
      () => rectOf(a, '[data-testid="sidebar"]').then((r) => r === null),
      {
        what: "the sidebar hidden by a choice",
      },
    );

    await setViewport(a, 1100, 900);
    const sidebar = await element(a, '[data-testid="sidebar"]');
    assert.ok(sidebar);
    assert.deepEqual(
      await a.driver.execute(
        "const s = document.querySelector('[data-testid=sidebar]'); return [s.dataset.floating ?? null, s.dataset.compact ?? null];",
      ),
      [null, null],
    );
  });

  test("settings: no panel beside a search without hits, no empty category, About links the documentation, controls in the theme, German throughout", async () => {
    const a = app.it;
    await setViewport(a, 1100, 720);
    await click(a, '[data-testid="nav-settings"]');
    await setValue(a, '[data-testid="settings-search"]', "xyzzy");
    await element(a, ".cv-settings-nav", { text: "No matches." });
    assert.equal(
      await rectOf(a, "#settings-category-title"),
      null,
      "no category beside No matches.",
    );
    await setValue(a, '[data-testid="settings-search"]', "");
    // No category opens on an empty panel.
    await click(a, '[data-testid="settings-advanced"]');
    // A panel may load its part of the page first: each is given until it fills.
    const filled = () =>
      a.driver.execute(
        `const content = document.querySelector('.cv-settings-content');
         const title = document.getElementById('settings-category-title').textContent;
         return content.textContent.length - title.length >= 20;`,
      );
    const empty = [];
    const categories = await a.driver.execute(
      "return [...document.querySelectorAll('[data-testid^=settings-category-]')].map((b) => b.dataset.testid)",
    );
    for (const id of categories) {
      await a.driver.execute(
        'document.querySelector(`[data-testid="${arguments[0]}"]`).click()',
        [id],
      );
      if (!(await waitFor(filled, { what: `${id} filled` }).catch(() => false)))
        empty.push(
          await a.driver.execute(
            "return document.getElementById('settings-category-title').textContent",
          ),
        );
    }
    assert.deepEqual(empty, [], "categories without anything in them");
    await click(a, '[data-testid="settings-advanced"]');
    await click(a, '[data-testid="settings-category-about"]');
    assert.match(
      await a.driver.execute(
        "return document.querySelector('[data-testid=about-docs]').href",
      ),
      /^https:\/\//,
    );
    await element(a, '[data-testid="about-info"]', {
      text: "“Report a bug” above",
    });
    await element(a, '[data-testid="special-reportBug"]', {
      text: "Report a bug",
    });

    // Every native control is drawn by the page, in the theme's colours.
    await click(a, '[data-testid="settings-category-accessibility"]');
    const looks = await a.driver.execute(
      `const css = (el) => getComputedStyle(el);
       const box = document.querySelector('[data-testid=setting-highContrast] input[type=checkbox]');
       const range = document.querySelector('[data-testid=setting-textScale] input[type=range]');
       const input = css(document.querySelector('.gu-input')).backgroundColor;
       return {
         checkbox: [css(box).webkitAppearance || css(box).appearance, box.getBoundingClientRect().width >= 16, css(box).backgroundColor === input],
         range: css(range).webkitAppearance || css(range).appearance,
         scheme: css(document.documentElement).colorScheme,
       };`,
    );
    assert.deepEqual(looks, {
      checkbox: ["none", true, true],
      range: "none",
      scheme: "dark",
    });
    await noSeriousViolations(a, "settings controls");

    const settings = await a.invoke("get_settings");
    await a.invoke("update_settings", {
      settings: { ...settings, locale: "de" },
    });
    await reloadPage(a);
    await click(a, '[data-testid="nav-settings"]');
    await element(a, "#settings-category-title", { text: "Darstellung" });
    await click(a, '[data-testid="settings-category-chat"]');
    await element(a, "#settings-category-title", { text: "Chat" });
    await element(a, '[data-testid="setting-sendOnEnter"]', {
      text: "Mit Enter senden",
    });
    await noSeriousViolations(a, "settings in German");
    await a.invoke("update_settings", {
      settings: { ...settings, locale: "en" },
    });
    await reloadPage(a);
  });

  test("the sidebar's hide button answers on its whole area while the sidebar scrolls", async () => {
    const a = app.it;
    for (let i = 0; i < 30; i++)
      await a.invoke("create_channel", { name: `patrol-${i}` });
    await reloadPage(a);
    await setViewport(a, 1100, 720);
    await waitFor(
      () =>
        a.driver.execute(
          "const s = document.querySelector('[data-testid=sidebar]'); return !!s && s.scrollHeight > s.clientHeight;",
        ),
      { what: "a sidebar that scrolls" },
    );
    const button = '[data-testid="hide-navigation"]';
    const box = await rectOf(a, button);
    // Points near each edge of the button, from its centre.
    for (const dx of [-0.4, 0.4]) {
      const el = await element(a, button);
      await a.driver.command("POST", "/actions", {
        actions: [
          {
            type: "pointer",
            id: "mouse",
            parameters: { pointerType: "mouse" },
            actions: [
              {
                type: "pointerMove",
                duration: 0,
                origin: el,
                x: Math.round(dx * box.width),
                y: 0,
              },
              { type: "pointerDown", button: 0 },
              { type: "pointerUp", button: 0 },
            ],
          },
        ],
      });
      await waitFor(
        () => rectOf(a, '[data-testid="sidebar"]').then((r) => r === null),
        {
          what: `the sidebar hidden by a click at ${dx} of the button`,
        },
      );
      await click(a, '[data-testid="show-navigation"]');
      await element(a, '[data-testid="sidebar"]');
    }
  });
});
