// Local chat, the local identity and the settings in the real program, each
// checked again after a restart on the same state directory.
import assert from "node:assert/strict";
import { mkdtemp, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { startProgram, waitFor } from "./lib/harness.mjs";
import {
  ENTER,
  click,
  element,
  hover,
  seriousViolations,
  setValue,
  textOf,
  textsOf,
  type,
} from "./lib/page.mjs";
import { chooseFile } from "./lib/dialog.mjs";

// A 2×2 PNG, so that a loaded thumbnail has a size to check.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGNgYPgPRQxIDAYGAPUVC/UxF7ddAAAAAElFTkSuQmCC",
  "base64",
);

// One state directory for the describe block; `start` (re)starts the program on it.
function onOneStateDir() {
  const place = {};
  before(async () => {
    place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-local-"));
    place.files = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-files-"));
  });
  after(async () => {
    await place.app?.close();
    await rm(place.dir, { recursive: true, force: true });
    await rm(place.files, { recursive: true, force: true });
  });
  place.start = async () => {
    await place.app?.close();
    place.app = await startProgram({
      stateDir: place.dir,
      windowManager: true,
    });
    await element(place.app, '[data-testid="app-root"]');
    return place.app;
  };
  return place;
}

const channelButton = (name) =>
  `[data-testid="channel-list"] li button[data-channel-name="${name}"]`;
const message = (n) => `[data-testid="message"]:nth-of-type(${n})`;

async function createChannel(app, name) {
  await click(app, '[data-testid="create-channel"]');
  await type(app, '[data-testid="new-channel"]', `${name}${ENTER}`);
  await element(app, '[data-testid="chat-view"] h2', { text: `# ${name}` });
}

async function messageBodies(app) {
  return textsOf(app, '[data-testid="message"] .cv-message-body');
}

describe("local chat", () => {
  const place = onOneStateDir();

  test("a channel's messages, edits, reactions, deletes and search survive a restart", async () => {
    const map = path.join(place.files, "route-map.png");
    await writeFile(map, PNG);
    let app = await place.start();

    await createChannel(app, "ops");
    await type(
      app,
      '[data-testid="composer-input"]',
      `Ore run at noon${ENTER}`,
    );
    await element(app, message(1), { text: "Ore run at noon" });

    await click(app, '[data-testid="attach-files"]');
    await chooseFile(app, "Open Files", map, () =>
      textOf(app, '[aria-label="Attached files"]'),
    );
    await element(app, '[aria-label="Attached files"]', {
      text: "route-map.png",
    });
    await type(app, '[data-testid="composer-input"]', `Route attached${ENTER}`);
    await type(app, '[data-testid="composer-input"]', `Scratch that${ENTER}`);
    await waitFor(async () => (await messageBodies(app)).length === 3, {
      what: "three messages",
    });

    // Edit the first, react to the second, delete the third.
    await hover(app, message(1));
    await click(app, `${message(1)} [aria-label="Edit"]`);
    await setValue(app, '[aria-label="Edit message"]', "Ore run at 13:00");
    await type(app, '[aria-label="Edit message"]', ENTER);
    await element(app, message(1), { text: "edited" });
    await hover(app, message(2));
    await click(app, `${message(2)} [aria-label="Add reaction"]`);
    await type(app, '[data-testid="emoji-picker"] input', "thumbs up");
    await click(app, '[data-testid="emoji-picker"] [aria-label="thumbs up"]');
    await element(app, `${message(2)} [data-testid="reaction"]`, { text: "1" });
    await hover(app, message(3));
    await click(app, `${message(3)} [aria-label="Delete"]`);
    await click(app, `${message(3)} [aria-label="Delete?"]`);
    await waitFor(async () => (await messageBodies(app)).length === 2, {
      what: "the delete",
    });

    const checkChannel = async () => {
      assert.deepEqual(await messageBodies(app), [
        "Ore run at 13:00",
        "Route attached",
      ]);
      assert.match(await textOf(app, message(1)), /edited/);
      assert.equal(
        await textOf(app, `${message(2)} [data-testid="reaction"]`),
        "👍 1",
      );
      await waitFor(
        () =>
          app.driver.execute(
            `const img = document.querySelector('[data-testid="attachment-image"] img');
             return !!img && img.complete && img.naturalWidth === 2;`,
          ),
        { what: "the PNG shown inline" },
      );
      await click(app, '[data-testid="open-search"]');
      await type(app, '[data-testid="chat-search-input"]', `ore${ENTER}`);
      await element(app, '[data-testid="search-summary"]', {
        text: "1 result for “ore” — clear the box to return to the channel.",
      });
      await type(app, '[data-testid="chat-search-input"]', "\uE00C");
      await waitFor(async () => (await messageBodies(app)).length === 2, {
        what: "the channel again",
      });
    };
    await checkChannel();

    app = await place.start();
    await click(app, channelButton("ops"));
    await element(app, '[data-testid="chat-view"]');
    await waitFor(async () => (await messageBodies(app)).length === 2, {
      what: "the stored messages",
    });
    await checkChannel();
    assert.deepEqual(await seriousViolations(app), []);
  });

  test("a body the host refuses is shown and stays in the composer", async () => {
    const app = place.app ?? (await place.start());
    await createChannel(app, "limits");
    // 4000 letters and a blank: within the composer's limit, which counts
    // after trimming, but over the host's, which counts the whole body.
    const body = `${"a".repeat(4000)} `;
    await setValue(app, '[data-testid="composer-input"]', body);
    await type(app, '[data-testid="composer-input"]', ENTER);
    await element(app, '[data-testid="chat-error"]', {
      text: "body: must be <= 4000 characters",
    });
    assert.equal(
      await app.driver.execute(
        "return document.querySelector('[data-testid=composer-input]').value",
      ),
      body,
    );
  });
});

describe("local identity and workspace", () => {
  const place = onOneStateDir();

  test("a new display name and avatar are stored once and kept over a restart", async () => {
    const face = path.join(place.files, "face.png");
    await writeFile(face, PNG);
    let app = await place.start();
    await click(app, '[data-testid="nav-profile"]');
    await setValue(app, '[data-testid="display-name"]', "Kestrel");
    await click(app, '[data-testid="choose-avatar"]');
    await chooseFile(app, "Open File", face, () =>
      textOf(app, '[data-testid="avatar-image"]').then((t) => t !== null),
    );
    await click(app, '[data-testid="save-profile"]');
    await element(app, '[data-testid="profile-name"]', { text: "Kestrel" });

    const media = await readdir(path.join(place.dir, "media"));
    assert.equal(media.length, 1, media.join());
    assert.match(media[0], /^[0-9a-f]{64}\.png$/);

    app = await place.start();
    await click(app, '[data-testid="nav-profile"]');
    await element(app, '[data-testid="profile-name"]', { text: "Kestrel" });
    await waitFor(
      () =>
        app.driver.execute(
          "return document.querySelector('[data-testid=avatar-image]')?.src.startsWith('data:image/png') ?? false",
        ),
      { what: "the stored avatar" },
    );
  });

  test("a workspace name stops at the length the host takes, and that length saves", async () => {
    const app = place.app ?? (await place.start());
    await click(app, '[data-testid="nav-explore"]');
    await click(app, '[data-testid="nav-workspace"]');
    await setValue(app, '[data-testid="workspace-name-input"]', "n".repeat(41));
    await click(app, '[data-testid="save-workspace"]');
    await element(app, '[data-testid="workspace-saved"]');
    assert.equal((await app.invoke("get_workspace")).name, "n".repeat(40));
    assert.equal(
      await app.driver.execute(
        "return document.querySelector('[data-testid=workspace-save-error]')",
      ),
      null,
    );
  });
});

describe("settings", () => {
  const place = onOneStateDir();

  test("a setting changed on the settings page survives a restart", async () => {
    let app = await place.start();
    await click(app, '[data-testid="nav-settings"]');
    await click(app, '[data-testid="settings-category-accessibility"]');
    await click(
      app,
      '[data-testid="setting-highContrast"] input[type="checkbox"]',
    );
    await waitFor(
      () =>
        app.driver.execute(
          "return document.documentElement.classList.contains('cv-high-contrast')",
        ),
      {
        what: "high contrast applied",
      },
    );

    app = await place.start();
    await waitFor(
      () =>
        app.driver.execute(
          "return document.documentElement.classList.contains('cv-high-contrast')",
        ),
      {
        what: "high contrast after the restart",
      },
    );
    await click(app, '[data-testid="nav-settings"]');
    await click(app, '[data-testid="settings-category-accessibility"]');
    assert.equal(
      await app.driver.execute(
        "return document.querySelector('[data-testid=setting-highContrast] input[type=checkbox]').checked",
      ),
      true,
    );
  });
});
