// A busy organisation in the real program, shared by the end-to-end test and
// the benchmark: the seed, a paced burst of messages from another member, a
// paced stream of presence changes, and what the page holds, read from the
// page's own list (each message and member row says its place and the size of
// its list, so the count is what the page holds, not what it draws).
import { TestClient } from "../../community-server/contract/client.mjs";
import { element, click, setValue } from "./page.mjs";

export const MEMBERS = 50_000;
export const SIGN_IN = {
  username: "member000000",
  password: "member-password",
};
export const CHANNEL = "channel-0";

// Fills the sign-in form with the organisation's member; the caller presses
// "Sign in" (a benchmark times from that press).
export async function fillSignIn(app, server) {
  await element(app, '[data-testid="connect-form"]');
  await setValue(app, '[data-testid="connect-address"]', server.url);
  await setValue(app, '[data-testid="connect-username"]', SIGN_IN.username);
  await setValue(app, '[data-testid="connect-password"]', SIGN_IN.password);
}
export const CHANNEL_ID = "ch-org-000000";

export function seedBusyOrganisation(server, members = MEMBERS) {
  return server.seedOrganisation({
    members,
    channels: 2,
    messagesPerChannel: 200,
    operations: 0,
    participationsPerOperation: 0,
  });
}

// Another member on a client of its own, to talk into the channel.
export async function otherMember(server, username = "member000001") {
  const client = await TestClient.open(await server.wsUrl);
  await client.hello({ auth: await server.issueToken(username) });
  return client;
}

export async function openChannel(
  app,
  name = CHANNEL,
  { timeout = 60_000 } = {},
) {
  await element(
    app,
    `[data-testid="channel-list"] button[data-channel-name="${name}"]`,
    { timeout },
  );
  await click(
    app,
    `[data-testid="channel-list"] button[data-channel-name="${name}"]`,
  );
  await element(app, '[data-testid="chat-view"] h2', {
    text: `# ${name}`,
    timeout: 60_000,
  });
}

// Sends `rate` messages a second for `seconds`, paced in steps of 20 ms
// against the clock (a late step sends what it owes), then waits for every
// answer. `body(i)` names each message.
export async function burst(
  client,
  { rate, seconds, body, channelId = CHANNEL_ID },
) {
  const total = rate * seconds;
  const started = performance.now();
  const answers = [];
  let sent = 0;
  while (sent < total) {
    const owed = Math.min(
      total,
      Math.floor(((performance.now() - started) / 1000) * rate) + 1,
    );
    for (; sent < owed; sent++)
      answers.push(
        client.request("message.send", {
          channelId,
          body: body(sent),
          replyToId: null,
          attachments: [],
        }),
      );
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await Promise.all(answers);
  return { total, ended: performance.now() };
}

// The newest message the log holds: its body, and how many the log holds.
export function newestHeld(app) {
  return app.driver.execute(
    `const all = document.querySelectorAll('[data-testid="message-list"] [data-testid="message"]');
     const last = all[all.length - 1];
     return last ? { held: Number(last.getAttribute('aria-setsize')), at: Number(last.getAttribute('aria-posinset')),
       text: last.textContent } : null;`,
  );
}

// Scrolls the member pane to its end until its last drawn row is the last of
// its group (windowed rows are drawn after the scroll lands).
export function scrollMembersToEnd(app) {
  return app.driver.execute(
    `const pane = document.querySelector('[data-testid="member-pane"]');
     if (!pane) return null;
     pane.scrollTop = pane.scrollHeight;
     const rows = pane.querySelectorAll('li[aria-posinset]');
     const last = rows[rows.length - 1];
     if (!last) return null;
     const at = Number(last.getAttribute('aria-posinset'));
     const of = Number(last.getAttribute('aria-setsize'));
     const box = last.getBoundingClientRect(), view = pane.getBoundingClientRect();
     return at === of && box.bottom <= view.bottom + 1 && box.top >= view.top
       ? { at, of, name: last.querySelector('.cv-member-name')?.textContent ?? '', drawn: rows.length }
       : null;`,
  );
}

// How many members the pane lists, from its two group headings' counts.
export function membersListed(app) {
  return app.driver.execute(
    `return [...document.querySelectorAll('[data-testid="member-pane"] h3')]
       .map((h) => Number(h.textContent.split('—').pop())).reduce((a, b) => a + b, 0);`,
  );
}
