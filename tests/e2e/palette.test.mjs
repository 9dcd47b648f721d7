// The command palette, keybinds, notifications and themes in the real program:
// Ctrl+K finds a channel and a settings category, a rebinding survives a
// restart, a mention from the server raises a desktop notification (none in
// do-not-disturb), and the appearance settings change what is drawn.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  buildDir,
  startCommunityServer,
  startProgram,
  toolsDir,
  waitFor,
} from "./lib/harness.mjs";
import {
  click,
  element,
  hover,
  KEY,
  press,
  seriousViolations,
  setValue,
  signIn,
  type,
} from "./lib/page.mjs";
import { pixelAt } from "./lib/png.mjs";
import { startSessionBus } from "./lib/session_bus.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const shots = path.join(buildDir, "screenshots");

async function shoot(app, name) {
  for (const [w, h] of [
    [800, 600],
    [1920, 1080],
  ]) {
    await setViewport(app, w, h);
    await screenshot(app, path.join(shots, `palette-${name}-${w}x${h}.png`));
  }
  await setViewport(app, 1280, 900);
}

// Serious and critical axe findings inside one part of the page (other
// screens have their own tests).
async function violationsIn(app, css) {
  await seriousViolations(app); // loads axe into the page
  return app.driver.executeAsync(
    `const done = arguments[1];
     axe.run(document.querySelector(arguments[0])).then(
       (r) => done(r.violations
         .filter((v) => v.impact === "serious" || v.impact === "critical")
         .map((v) => v.id + ": " + v.nodes.map((n) => n.target.join(" ")).join(", "))),
       (e) => done(["axe failed: " + e]),
     );`,
    [css],
  );
}

// Clicks the option of a settings control with the given text.
async function chooseOption(app, key, label) {
  await element(app, `[data-testid="setting-${key}"]`);
  const ok = await app.driver.execute(
    `const b = [...document.querySelectorAll('[data-testid="setting-' + arguments[0] + '"] button, [role=option]')]
       .find((el) => el.textContent.trim() === arguments[1]);
     if (b) b.click();
     return !!b;`,
    [key, label],
  );
  assert.ok(ok, `${key}: ${label}`);
}

async function openSettings(app, category) {
  await press(app, KEY.control, "k");
  await element(app, '[data-testid="palette-input"]');
  await setValue(app, '[data-testid="palette-input"]', "settings " + category);
  await click(app, `[data-testid="palette-row-nav:settings-${category}"]`);
  await element(app, "#settings-category-title");
}

const messageStyle = (app) =>
  app.driver.execute(
    `const m = document.querySelector('[data-testid=message]');
     const b = m.querySelector('.cv-message-body');
     const s = getComputedStyle(m), t = getComputedStyle(b);
     return { padding: s.paddingTop, background: s.backgroundColor, size: t.fontSize, family: t.fontFamily };`,
  );

describe("palette, keybinds, notifications and themes", () => {
  let bus;
  let server;
  let app;
  before(async () => {
    bus = await startSessionBus();
    server = await startCommunityServer();
    await server.seed({
      accounts: [
        {
          username: "ada",
          password: "correct horse",
          displayName: "Ada Lovelace",
        },
        {
          username: "kes",
          password: "pw",
          id: "u-kes",
          displayName: "Kestrel",
        },
      ],
      knowledge: {
        docs: [
          {
            id: "kb-medevac",
            title: "Medevac under fire",
            kind: "sop",
            status: "published",
            tags: ["medical"],
          },
        ],
      },
    });
    app = await startProgram({ env: bus.env, windowManager: true });
    await setViewport(app, 1280, 900);
    await signIn(app, server.url, "ada");
  });
  after(async () => {
    await app?.close();
    await server?.close();
    await bus?.stop();
  });

  test("Ctrl+K finds a channel and a settings category, and Enter goes there", async () => {
    await press(app, KEY.control, "k");
    await element(app, '[data-testid="palette"]');
    await type(app, '[data-testid="palette-input"]', "ops");
    await element(app, '[data-testid="palette-row-channel:ch-ops"]');
    assert.deepEqual(await violationsIn(app, '[data-testid="palette"]'), []);
    await shoot(app, "search");
    // The pointer rests on the field, so hovering selects no row; typing
    // (a blank changes no word) puts the selection back on the first row.
    await hover(app, '[data-testid="palette-input"]');
    await type(app, '[data-testid="palette-input"]', " ");
    await element(
      app,
      '.cv-palette-row-on[data-testid="palette-row-channel:ch-ops"]',
    );
    await press(app, "\uE007");
    await element(app, '[data-testid="section-channel"]');
    await element(app, '[data-testid="section-title"]');
    assert.equal(
      await app.driver.execute(
        "return !!document.querySelector('[data-testid=palette]')",
      ),
      false,
    );

    await press(app, KEY.control, "k");
    await hover(app, '[data-testid="palette-input"]');
    await type(app, '[data-testid="palette-input"]', "quiet hours");
    await element(
      app,
      '.cv-palette-row-on[data-testid^="palette-row-setting:notifications:"]',
    );
    await press(app, "\uE007");
    await element(app, "#settings-category-title", { text: "Notifications" });
    assert.equal(
      await app.driver.execute(
        "return !!document.querySelector('[data-testid=palette]')",
      ),
      false,
    );
  });

  test("Ctrl+K finds a knowledge document by its tag and opens it", async () => {
    await press(app, KEY.control, "k");
    await element(app, '[data-testid="palette"]');
    await type(app, '[data-testid="palette-input"]', "medical");
    await click(app, '[data-testid="palette-row-knowledge:kb-medevac"]');
    await element(app, '[data-testid="kb-title"]', {
      text: "Medevac under fire",
    });
  });

  test("a mention while unfocused raises a desktop notification, none in do-not-disturb", async () => {
    const service = await bus.run(path.join(toolsDir, "fake-notifications"));
    const mention = (id, body) =>
      server.pushEvent("chat", {
        type: "message",
        message: {
          id,
          channelId: "ch-general",
          authorId: "u-kes",
          body,
          sentAt: new Date().toISOString(),
          editedAt: null,
          reactions: [],
          attachments: [],
          replyToId: null,
        },
      });
    await mention("m-1", "@AdaLovelace convoy at the north gate");
    await waitFor(() => service.output.length === 1, {
      what: "the desktop notification",
    });
    // Titled with the mention, its words as the body.
    assert.equal(
      service.output[0],
      "notify\tCorvalen\tMention in #general\t@AdaLovelace convoy at the north gate",
    );
    await element(app, '[data-testid="notify-badge"]', { text: "1" });
    await click(app, '[data-testid="notify-bell"]');
    await element(app, '[data-testid="notify-centre"]', {
      text: "Mention in #general",
    });
    assert.deepEqual(
      await violationsIn(app, '[data-testid="notify-centre"]'),
      [],
    );
    await shoot(app, "centre");
    await press(app, KEY.escape);

    await openSettings(app, "notifications");
    await click(app, '[data-testid="select-focusMode"]');
    await chooseOption(app, "focusMode", "Do not disturb");
    await waitFor(
      async () => (await app.invoke("get_settings")).focusMode === "dnd",
      { what: "dnd saved" },
    );
    await mention("m-2", "@AdaLovelace second call");
    // Held back: listed in the centre, but no desktop notification.
    await click(app, '[data-testid="notify-bell"]');
    await element(app, '[data-testid="notify-item-message:m-2"]');
    assert.equal(
      service.output.length,
      1,
      "no desktop notification in do-not-disturb",
    );
    await press(app, KEY.escape);
    await service.stop();
  });

  test("a light preset with a custom accent changes the rendered colours", async () => {
    await openSettings(app, "appearance");
    await element(app, '[data-testid="appearance-panel"]');
    const before = await screenshot(
      app,
      path.join(shots, "palette-theme-before.png"),
    );
    const probe = await app.driver.execute(
      "const r = document.querySelector('[data-testid=settings-page]').getBoundingClientRect(); return [Math.round(r.left + 4), Math.round(r.top + 4), devicePixelRatio];",
    );
    const [x, y, ratio] = probe;
    assert.equal(
      pixelAt(before, Math.round(x * ratio), Math.round(y * ratio)).length,
      7,
    );
    const bgBefore = pixelAt(before, 2, Math.round(300 * ratio));

    await click(app, '[data-testid="preset-warm-light"]');
    await click(app, '[data-testid="accent-orange"]');
    await element(app, '[data-testid="preset-preview"]', {
      text: "not applied yet",
    });
    await click(app, '[data-testid="preset-apply"]');
    await waitFor(
      () =>
        app.driver.execute(
          "return document.documentElement.dataset.theme === 'light'",
        ),
      { what: "the light theme" },
    );
    const after = await screenshot(
      app,
      path.join(shots, "palette-theme-after.png"),
    );
    const bgAfter = pixelAt(after, 2, Math.round(300 * ratio));
    assert.notEqual(bgAfter, bgBefore);
    const rgb = (hex) =>
      [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
    assert.ok(
      rgb(bgAfter).every((c) => c > 200),
      `a light background, got ${bgAfter}`,
    );
    const accent = await app.driver.execute(
      "return getComputedStyle(document.documentElement).getPropertyValue('--cv-cyan').trim()",
    );
    assert.equal(accent, "#9a4a06");
    const stored = await app.invoke("get_settings");
    assert.deepEqual(
      [stored.theme, stored.themePreset, stored.accent],
      ["light", "warm-light", "orange"],
    );
    assert.deepEqual(
      await violationsIn(app, '[data-testid="special-themePresets"]'),
      [],
    );
    assert.deepEqual(
      await violationsIn(app, '[data-testid="special-themeEditor"]'),
      [],
    );
    await shoot(app, "appearance");
    await element(app, '[data-testid="theme-editor"]');
    await app.driver.execute(
      "document.querySelector('[data-testid=theme-editor]').scrollIntoView()",
    );
    await shoot(app, "editor");
  });

  test("the served families load from /fonts/, each with its licence beside it", async () => {
    await waitFor(() => app.driver.execute("return !!window.__cvFonts"), {
      what: "the font check",
    });
    assert.deepEqual(await app.driver.execute("return window.__cvFonts"), {
      "Bebas Neue": true,
      Orbitron: true,
      Jura: true,
      Quantico: true,
    });
    const licence = await app.driver.executeAsync(
      `const done = arguments[0];
       fetch("/fonts/Orbitron-OFL.txt").then((r) => r.text()).then(done, (e) => done(String(e)));`,
    );
    assert.match(licence, /SIL Open Font License, Version 1\.1/);
  });

  test("font, density, message spacing, bubbles and chat text size each change a chat message", async () => {
    const openGeneral = async () => {
      await element(
        app,
        '[data-testid="channel-list"] button[data-channel-name="general"]',
      );
      await app.driver.execute(
        "document.querySelector('[data-testid=channel-list] button[data-channel-name=general]').click()",
      );
      await element(app, '[data-testid="message"]');
    };
    await openGeneral();
    const changes = [
      ["accessibility", "density", "Compact", "padding"],
      ["accessibility", "messageSpacing", "Relaxed", "padding"],
      ["appearance", "messageBubbles", "Card", "background"],
      ["accessibility", "chatTextScale", "150", "size"],
      ["appearance", "fontSans", "Orbitron", "family"],
    ];
    for (const [category, key, value, property] of changes) {
      const before = await messageStyle(app);
      await openSettings(app, category);
      if (key === "chatTextScale") {
        await setValue(
          app,
          `[data-testid="setting-${key}"] input[type="number"]`,
          value,
        );
        await press(app, "\uE007");
      } else if (key === "fontSans") {
        await click(app, '[data-testid="select-fontSans"]');
        await chooseOption(app, key, value);
      } else {
        if (key === "messageBubbles")
          await click(app, '[data-testid="settings-advanced"]');
        await chooseOption(app, key, value);
      }
      await waitFor(
        async () => {
          const s = await app.invoke("get_settings");
          return (
            String(s[key]).toLowerCase() === value.toLowerCase() ||
            (key === "fontSans" && s.fontSans === "orbitron")
          );
        },
        { what: `${key} saved` },
      );
      await openGeneral();
      const after = await messageStyle(app);
      assert.notEqual(
        after[property],
        before[property],
        `${key} changes the message's ${property}`,
      );
    }
    await shoot(app, "chat-styled");
  });
});

describe("a rebinding", () => {
  test("survives a restart", async (t) => {
    const stateDir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-keys-"));
    let app = await startProgram({ stateDir, windowManager: true });
    t.after(async () => {
      await app.close();
      await rm(stateDir, { recursive: true, force: true });
    });
    await setViewport(app, 1280, 900);
    await element(app, '[data-testid="app-root"]');
    await press(app, KEY.control, "k");
    await setValue(app, '[data-testid="palette-input"]', "keybinds");
    await click(app, '[data-testid="palette-row-nav:settings-keybinds"]');
    await click(app, '[data-testid="rebind-command-palette"]');
    await element(app, '[data-testid="rebind-command-palette"]', {
      text: "Press keys",
    });
    await press(app, KEY.control, "p");
    await element(app, '[data-testid="rebind-command-palette"]', {
      text: "Ctrl+P",
    });
    assert.deepEqual(
      await violationsIn(app, '[data-testid="keybind-list"]'),
      [],
    );
    await shoot(app, "keybinds");
    await app.close();

    app = await startProgram({ stateDir, windowManager: true });
    await element(app, '[data-testid="app-root"]');
    await app.driver.execute("document.activeElement?.blur()");
    await press(app, KEY.control, "k");
    await press(app, KEY.control, "p");
    await element(app, '[data-testid="palette"]');
  });
});
