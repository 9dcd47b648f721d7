// A large organisation in the real program against the test community
// server: after a burst of 500 messages a second for ten seconds the
// channel's log holds every one of them in order, the member list scrolls to
// the last of its 50 000 members, and the page answers the keys throughout.
// How fast any of this goes is the scale benchmark's business (bench/scale),
// not this test's.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";

import {
  buildDir,
  startCommunityServer,
  startProgram,
  waitFor,
} from "./lib/harness.mjs";
import { signIn, type } from "./lib/page.mjs";
import {
  MEMBERS,
  SIGN_IN,
  burst,
  membersListed,
  newestHeld,
  openChannel,
  otherMember,
  scrollMembersToEnd,
  seedBusyOrganisation,
} from "./lib/scale.mjs";
import { screenshot } from "./lib/shots.mjs";

const RATE = 500;
const SECONDS = 10;
// A busy page on a loaded machine can be slow to catch up; the waits are for
// conditions, so a generous bound costs nothing when things go well.
const LONG = { timeout: 180_000 };

test("a 50 000-member organisation: a burst of 500 a second is held whole, the member list reaches its end, the keys still answer", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await seedBusyOrganisation(server);
  const app = await startProgram({ windowManager: true });
  t.after(() => app.close());
  await signIn(app, server.url, SIGN_IN.username, SIGN_IN.password);
  await waitFor(async () => (await membersListed(app)) === MEMBERS, {
    ...LONG,
    what: "every member listed",
  });
  await openChannel(app, undefined, LONG);
  const before = await waitFor(() => newestHeld(app), {
    ...LONG,
    what: "the channel's history",
  });

  const bea = await otherMember(server);
  t.after(() => bea.close());
  const sending = burst(bea, {
    rate: RATE,
    seconds: SECONDS,
    body: (i) => `burst ${i}`,
  });
  // Halfway through the burst the composer still takes the keys.
  await new Promise((resolve) => setTimeout(resolve, (SECONDS * 1000) / 2));
  await type(app, '[data-testid="composer-input"]', "still here");
  assert.equal(
    await app.driver.execute(
      `return document.querySelector('[data-testid="composer-input"]').value`,
    ),
    "still here",
  );
  const { total } = await sending;

  const after = await waitFor(
    async () => {
      const newest = await newestHeld(app);
      return newest?.text.includes(`burst ${total - 1}`) ? newest : null;
    },
    { ...LONG, what: "the burst's last message" },
  );
  // Every message of the burst is held, after the history, and the newest is last.
  assert.equal(after.held, before.held + total);
  assert.equal(after.at, after.held);
  // The log draws a window of them, not thousands of rows.
  const drawn = await app.driver.execute(
    `return document.querySelectorAll('[data-testid="message-list"] [data-testid="message"]').length`,
  );
  assert.ok(drawn < 200, `${drawn} messages drawn`);

  const end = await waitFor(() => scrollMembersToEnd(app), {
    ...LONG,
    what: "the member list's last member",
  });
  assert.ok(end.of > 10_000, `the last group holds ${end.of}`);
  assert.ok(end.drawn < 200, `${end.drawn} member rows drawn`);
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "scale-members-end.png"),
  );
});
