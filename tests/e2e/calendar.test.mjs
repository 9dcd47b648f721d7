// The calendar of the real program against the test community server,
// through the page: a weekly series kept in London wall time shows on the
// right day in New York and in Berlin, in the month and the week view; a
// blackout is added; an operation of the series is staffed from its drawer.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { startCommunityServer, startProgram, waitFor } from "./lib/harness.mjs";
import {
  click,
  element,
  press,
  rectOf,
  seriousViolations,
  setValue,
  signIn,
  textOf,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const place = { apps: [] };
// The first occurrence: three days from now, 23:30 in London (winter or
// summer time alike: the day in New York stays, the day in Berlin moves on).
const DAY = 86_400_000;
const dayKey = (ms) => new Date(ms).toISOString().slice(0, 10);
const first = dayKey(Date.now() + 3 * DAY);
const nextDay = dayKey(Date.parse(`${first}T00:00:00Z`) + DAY);
const weekday = ((new Date(`${first}T00:00:00Z`).getUTCDay() + 6) % 7) + 1;

before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-cal-"));
  place.server = await startCommunityServer({
    cleanup: (close) => (place.close = close),
  });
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
        id: "acc-bea",
      },
    ],
    ops: { seq: 1, operations: [] },
  });
});
after(async () => {
  for (const app of place.apps) await app.close();
  await place.close?.();
  await rm(place.dir, { recursive: true, force: true });
});

async function shot(app, name) {
  const folder = process.env.CORVALEN_SHOTS;
  if (!folder) return;
  await mkdir(folder, { recursive: true });
  for (const [width, height] of [
    [800, 600],
    [1920, 1080],
  ]) {
    await app.driver.command("POST", "/window/rect", { width, height });
    await new Promise((r) => setTimeout(r, 300));
    const png = await app.driver.command("GET", "/screenshot");
    await writeFile(
      path.join(folder, `${name}-${width}x${height}.png`),
      Buffer.from(png, "base64"),
    );
  }
}

async function openCalendar(TZ, name) {
  const app = await startProgram({
    stateDir: path.join(place.dir, name),
    windowManager: true,
    env: { TZ },
  });
  place.apps.push(app);
  await element(app, '[data-testid="connect-form"]');
  await signIn(app, place.server.url, "ada");
  await click(app, '[data-testid="nav-calendar"]');
  try {
    await element(app, '[data-testid="cal-grid"]', { timeout: 60000 });
  } catch (error) {
    const seen = await app.driver.execute(
      `return [location.href, document.body.innerText.slice(0, 600)];`,
    );
    throw new Error(
      `${error.message}; the page shows ${JSON.stringify(seen)}`,
      {
        cause: error,
      },
    );
  }
  await element(app, '[data-testid="cal-zone"]', { text: TZ });
  return app;
}

// The entries titled so on a day of the grid, after moving forward until the day shows.
async function titlesOn(app, day) {
  for (let i = 0; i < 3; i++) {
    const shown = await app.driver.execute(
      `return !!document.querySelector('[data-testid="cal-day"][data-day="${day}"]');`,
    );
    if (shown) break;
    await click(app, '[data-testid="cal-next"]');
  }
  return app.driver.execute(
    `return [...document.querySelectorAll('[data-testid="cal-day"][data-day="${day}"] [data-testid="cal-entry"]')]
       .map((e) => e.dataset.kind + ":" + e.textContent.trim());`,
  );
}

async function placed(app, day, kind, title) {
  await waitFor(
    async () =>
      (await titlesOn(app, day)).some(
        (x) => x.startsWith(`${kind}:`) && x.includes(title),
      ),
    {
      what: `${kind} "${title}" on ${day}`,
    },
  );
}

test("in New York a weekly series is made, a blackout added and an operation of the series staffed", async () => {
  const app = await openCalendar("America/New_York", "new-york");
  await shot(app, "calendar-month-empty");
  await click(app, '[data-testid="cal-new-series"]');
  await setValue(app, '[data-testid="cal-series-name"]', "Night patrol");
  await setValue(app, '[data-testid="cal-series-tz"]', "Europe/London");
  await setValue(app, '[data-testid="cal-series-start"]', `${first}T23:30`);
  await click(app, `[data-testid="cal-series-day-${weekday}"]`);
  await setValue(app, '[data-testid="cal-series-capacity"]', "1");
  await shot(app, "calendar-series-drawer");
  await click(app, '[data-testid="cal-series-save"]');
  await waitFor(
    async () =>
      !(await app.driver.execute(
        "return !!document.querySelector('[data-testid=\"cal-series\"]');",
      )),
    {
      what: "the series drawer to close",
    },
  );
  const series = (await place.server.received()).requests.find(
    (r) => r.method === "schedule.series.create",
  );
  assert.deepEqual(series.params.reminderMinutes, [60]);

  // 23:30 in London is 18:30 the same day in New York.
  await placed(app, first, "operation", "Night patrol");
  assert.ok((await titlesOn(app, first)).some((x) => x.includes("18:30")));
  await click(app, '[data-testid="cal-view-week"]');
  await placed(app, first, "operation", "Night patrol");
  await shot(app, "calendar-week");
  await click(app, '[data-testid="cal-view-month"]');

  // A blackout over the whole day; ending at midnight, it does not reach the next one.
  await click(app, '[data-testid="cal-blackouts"]');
  await setValue(app, '[data-testid="cal-blackout-name"]', "Patch day");
  await setValue(app, '[data-testid="cal-blackout-from"]', `${first}T00:00`);
  await setValue(app, '[data-testid="cal-blackout-to"]', `${nextDay}T00:00`);
  await click(app, '[data-testid="cal-blackout-add"]');
  await element(app, '[data-testid="cal-blackout"]', { text: "Patch day" });
  await shot(app, "calendar-blackouts");
  await click(app, '[data-testid="cal-drawer-close"]');
  await placed(app, first, "blackout", "Patch day");
  assert.ok(
    !(await titlesOn(app, nextDay)).some((x) => x.includes("Patch day")),
  );

  // Bea has the one seat: Ada can only join the waitlist.
  const operation = (await place.server.opsSnapshot()).operations.find(
    (o) => o.name === "Night patrol" && o.scheduledAt.startsWith(first),
  );
  await place.server.pushOps({
    type: "upsertParticipation",
    participation: {
      operationId: operation.id,
      accountId: "acc-bea",
      rsvp: "yes",
      revision: 1,
    },
  });
  await click(
    app,
    `[data-testid="cal-day"][data-day="${first}"] [data-entry-id="op:${operation.id}"]`,
  );
  await element(app, '[data-testid="cal-confirmed"]', { text: "1 / 1" });
  await element(
    app,
    '[data-testid="cal-staffing"] [data-testid="cal-conflict"]',
    { text: "Patch day" },
  );
  await click(app, '[data-testid="cal-waitlist-join"]');
  await element(app, '[data-testid="cal-waitlist-leave"]', {
    text: "position 1",
  });
  await shot(app, "calendar-staffing");
  assert.deepEqual(await seriousViolations(app), []);
  await app.close();
  place.apps = place.apps.filter((a) => a !== app);
});

test("in Berlin the same series shows on the following day", async () => {
  const app = await openCalendar("Europe/Berlin", "berlin");
  await placed(app, nextDay, "operation", "Night patrol");
  assert.ok(
    !(await titlesOn(app, first)).some((x) => x.startsWith("operation:")),
  );
  await click(app, '[data-testid="cal-view-week"]');
  await placed(app, nextDay, "operation", "Night patrol");
  await click(app, '[data-testid="cal-view-agenda"]');
  await element(app, '[data-testid="cal-agenda"]', { text: "Night patrol" });
  assert.match(await textOf(app, '[data-testid="cal-sources"]'), /update \d+/);
  await shot(app, "calendar-agenda");

  // The series drawer's date and zone fields open lists the page draws, in
  // the theme: a day is picked with the keys, a zone from the filtered list.
  await click(app, '[data-testid="cal-new-series"]');
  const start = '[data-testid="cal-series-start"]';
  await setValue(app, '[data-testid="cal-series-start-time"]', "20:15");
  await setValue(app, '[data-testid="cal-series-start-date"]', first);
  await click(app, `${start} .cv-datefield-button`);
  await element(
    app,
    `[data-testid="cal-series-start-date-month"] [data-day="${first}"]:focus`,
  );
  await kitShots(app, "kit-date-month-dark", () => element(app, ".cv-datepop"));
  assert.deepEqual(await seriousViolations(app), []);
  await press(app, "\uE014"); // right: the next day
  await press(app, "\uE007"); // Enter
  await waitFor(
    () => app.driver.execute("return !document.querySelector('.cv-datepop')"),
    { what: "the month closed" },
  );
  assert.equal(
    await app.driver.execute(
      `return document.querySelector('${start}').dataset.value`,
    ),
    `${nextDay}T20:15`,
  );

  await setValue(app, '[data-testid="cal-series-tz"]', "lond");
  await element(app, '.cv-combo-menu [role="option"]', {
    text: "Europe/London",
  });
  await kitShots(app, "kit-date-zones-dark", () =>
    element(app, ".cv-combo-menu"),
  );
  await click(
    app,
    '.cv-combo-menu [role="option"][data-value="Europe/London"]',
  );
  assert.equal(
    await app.driver.execute(
      `return document.querySelector('[data-testid="cal-series-tz"]').value`,
    ),
    "Europe/London",
  );

  // The same lists in the light theme, for the screenshots.
  if (process.env.CORVALEN_SHOTS) {
    await app.driver.execute(
      "document.documentElement.dataset.theme = 'light'; document.documentElement.style.colorScheme = 'light';",
    );
    await click(app, `${start} .cv-datefield-button`);
    await kitShots(app, "kit-date-month-light", () =>
      element(app, ".cv-datepop"),
    );
    await press(app, "\uE00C"); // Escape
    await click(app, '[data-testid="cal-series-tz"] ~ .cv-combo-button');
    await kitShots(app, "kit-date-zones-light", () =>
      element(app, ".cv-combo-menu"),
    );
  }
});

// Screenshots of an open list at a small and a large window, when asked for
// (CORVALEN_SHOTS=<folder>); the list must still be open and inside the page.
async function kitShots(app, name, open) {
  const folder = process.env.CORVALEN_SHOTS;
  if (!folder) return;
  for (const [width, height] of [
    [800, 600],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    await open();
    const inside = async () => {
      const box = await rectOf(app, ".cv-datepop, .cv-combo-menu");
      return (
        box &&
        box.top >= 0 &&
        box.bottom <= height &&
        box.left >= 0 &&
        box.right <= width
      );
    };
    await waitFor(inside, { what: `${name} inside ${width}×${height}` });
    await screenshot(app, path.join(folder, `${name}-${width}x${height}.png`));
  }
}
