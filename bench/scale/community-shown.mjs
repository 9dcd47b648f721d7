// How long a returning user waits for the community: a user signs in once to
// the loopback test community server and ends the program, which starts once
// more to keep its first screen; then copies of that folder start, and each
// start resumes the session. The figure is the page's own time, from the
// start of its navigation to the frame after the community's connection
// shows "online", the median of seven starts.
//
//   node bench/scale/community-shown.mjs [build dir]
import { access, cp, mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

if (process.argv[2])
  process.env.CORVALEN_BUILD_DIR = path.resolve(process.argv[2]);
const { USERS_DESKTOP, startCommunityServer, startProgram, waitFor } =
  await import("../../tests/e2e/lib/harness.mjs");
const { signIn } = await import("../../tests/e2e/lib/page.mjs");

const STARTS = 7;
const ONLINE = '[data-testid="connection-badge"][data-state="online"]';

const server = await startCommunityServer();
const dir = await mkdtemp(path.join(tmpdir(), "corvalen-bench-community-"));
const stateDir = path.join(dir, "kept");
try {
  await server.seed({
    accounts: [
      { username: "ada", password: "correct horse", displayName: "Ada" },
    ],
  });
  const settings = () =>
    readFile(path.join(stateDir, "settings.json"), "utf8").catch(() => "{}");
  let app = await startProgram({ stateDir, env: USERS_DESKTOP });
  try {
    await signIn(app, server.url, "ada");
    await waitFor(
      async () =>
        (JSON.parse(await settings()).savedCommunities ?? []).some(
          (c) => c.name,
        ),
      { what: "the community's name stored in the settings" },
    );
  } finally {
    await app.close();
  }
  app = await startProgram({ stateDir, env: USERS_DESKTOP });
  try {
    await waitFor(
      () =>
        access(path.join(stateDir, "first-frame.json")).then(
          () => true,
          () => false,
        ),
      { what: "the first screen kept for the next start" },
    );
  } finally {
    await app.close();
  }

  const shown = [];
  let late = 0;
  for (let i = 0; i < STARTS; i++) {
    const copy = path.join(dir, `start-${i}`);
    await cp(stateDir, copy, { recursive: true });
    app = await startProgram({ stateDir: copy, env: USERS_DESKTOP });
    try {
      // Watched from the moment the driver can: a start whose community
      // was already shown by then counts as late and is left out.
      const already = await app.driver.execute(
        `const selector = arguments[0];
         if (document.querySelector(selector)) return true;
         window.__communityShown = null;
         const seen = new MutationObserver(() => {
           if (!document.querySelector(selector)) return;
           seen.disconnect();
           requestAnimationFrame(() => setTimeout(() => (window.__communityShown = performance.now()), 0));
         });
         seen.observe(document.documentElement, { subtree: true, childList: true, attributes: true });
         return false;`,
        [ONLINE],
      );
      if (already) {
        late += 1;
        continue;
      }
      shown.push(
        await waitFor(
          () => app.driver.execute("return window.__communityShown"),
          { what: "the community shown" },
        ),
      );
    } finally {
      await app.close();
    }
  }
  shown.sort((a, b) => a - b);
  console.log(
    `returning user: start → community shown, median of ${shown.length}: ` +
      `${Math.round(shown[Math.floor(shown.length / 2)])} ms ` +
      `(range ${Math.round(shown[0])}–${Math.round(shown[shown.length - 1])} ms` +
      `${late ? `; ${late} start(s) already online when watched` : ""})`,
  );
} finally {
  await server.close().catch(() => {});
  await rm(dir, { recursive: true, force: true });
}
