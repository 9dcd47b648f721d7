// Reading and driving the pages of a program started by the harness: elements
// by CSS selector, real clicks and keys through WebDriver, and axe-core.
import { readFile } from "node:fs/promises";
import path from "node:path";
import { setTimeout as delay } from "node:timers/promises";

import { recordRetry, WAIT_MS, waitFor } from "./harness.mjs";

const AXE = path.resolve("apps/desktop/web/node_modules/axe-core/axe.min.js");

// How long one wait inside the page lasts before it hands back to the test,
// which then looks at its own deadline and waits again. Short, so a page that
// goes away under a wait (a reload) holds the test no longer than this.
const SLICE_MS = 1000;

// The script of a wait inside the page: `check` (a function's source, given
// the wait's arguments) runs now, after the document changes (at most once a
// frame's time) and every 250 ms for what no change of the document shows;
// the first truthy value is the answer, and null when the slice ends.
const inPage = (check) => `
  const done = arguments[arguments.length - 1];
  const slice = arguments[arguments.length - 2];
  const args = Array.prototype.slice.call(arguments, 0, -2);
  const check = ${check};
  let finished = false, pending = null, observer = null, poll = null, stop = null, failed = null;
  const finish = (value) => {
    if (finished) return;
    finished = true;
    if (observer) observer.disconnect();
    clearInterval(poll); clearTimeout(stop); clearTimeout(pending);
    done(value);
  };
  const test = () => {
    pending = null;
    let value;
    try { value = check(...args); failed = null; } catch (e) { failed = String(e && e.message || e); return; }
    if (value) finish({ value });
  };
  test();
  if (finished) return;
  observer = new MutationObserver(() => { if (pending === null) pending = setTimeout(test, 16); });
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  poll = setInterval(test, 250);
  stop = setTimeout(() => finish(failed ? { failed } : null), slice);`;

// Waits inside the page until `check(...args)` (run in the page) gives a
// truthy value, and returns it: one driver command a second instead of one
// each poll. An error of the driver (the page between two documents) is
// waited out like a false answer.
export async function waitInPage(
  app,
  check,
  args = [],
  { timeout = WAIT_MS, what = "condition" } = {},
) {
  const script = inPage(check.toString());
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    const left = deadline - Date.now();
    try {
      const answer = await app.driver.executeAsync(script, [
        ...args,
        Math.max(0, Math.min(SLICE_MS, left)),
      ]);
      if (answer?.value) return answer.value;
      last = answer?.failed ? new Error(answer.failed) : last;
    } catch (error) {
      if (error.fatal) throw error;
      last = error;
      // Failed at once (no page to run in): not a busy loop.
      await delay(50);
    }
    if (Date.now() > deadline)
      throw new Error(
        `timed out waiting for ${what}${last ? `: ${last.message}` : ""}`,
      );
  }
}

// The element once it exists (and, with `text`, once its text holds it).
export async function element(app, css, { text, timeout } = {}) {
  try {
    await waitInPage(
      app,
      (css, text) => {
        const el = document.querySelector(css);
        return !!el && (text === null || el.textContent.includes(text));
      },
      [css, text ?? null],
      { what: text ? `${css} holding ${JSON.stringify(text)}` : css, timeout },
    );
  } catch (error) {
    error.message += `; the page shows ${await pageSummary(app)}`;
    const link = await linkSummary(app);
    if (link) error.message += `; the server link: ${link}`;
    throw error;
  }
  return app.driver.findElement(css);
}

// The server link's last changes as the program's event log has them (time
// and "old → new"): a wait that failed while the link was down says so, and
// since when.
async function linkSummary(app) {
  const events = await app.invoke("report_events", {}).catch(() => []);
  return events
    .filter((e) => e.kind === "connection")
    .slice(-4)
    .map((e) => `${String(e.at).slice(11, 23)} ${e.detail}`)
    .join(", ");
}

// Where the page is and the start of its text, for the message of a failed wait.
async function pageSummary(app) {
  const seen = await app.driver
    .execute(
      "return [location.href, document.body ? document.body.innerText : ''];",
    )
    .catch((error) => [null, `(unreadable: ${error.message})`]);
  const text = String(seen[1]).replace(/\s+/g, " ").trim();
  return `${seen[0]}: ${JSON.stringify(text.length > 600 ? `${text.slice(0, 600)}…` : text)}`;
}

// Resolves once the element's box is the same in two frames running, so a
// click does not aim at a place the element is just leaving (a section
// appearing above it, a drawer sliding in). A hidden page draws no frames and
// is taken as it is.
const STEADY = `
  const [css, done] = arguments;
  const box = () => {
    const el = document.querySelector(css);
    if (!el) return "gone";
    const r = el.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].join(",");
  };
  if (document.visibilityState === "hidden") return done(true);
  const before = box();
  requestAnimationFrame(() => requestAnimationFrame(() => done(box() === before)));`;

// Notes where the next mouse press in the page lands; LANDED reads it.
const ARM = `
  window.__e2eAim = arguments[0];
  window.__e2eLanded = null;
  if (window.__e2eAiming) return;
  window.__e2eAiming = true;
  document.addEventListener("mousedown", (e) => {
    const css = window.__e2eAim;
    if (!css) return;
    window.__e2eAim = null;
    const t = e.target instanceof Element ? e.target : e.target?.parentElement;
    window.__e2eLanded = {
      hit: !!t?.closest(css),
      on: t ? t.tagName.toLowerCase() + (t.dataset?.testid ? "[data-testid=" + t.dataset.testid + "]" : "") +
        " " + JSON.stringify((t.textContent || "").trim().slice(0, 40)) : "nothing",
    };
  }, true);`;
const LANDED = "window.__e2eAim = null; return window.__e2eLanded ?? null;";

// Clicks the element as a user would, once it holds still. A click that
// lands on another element (the page moved between WebDriver finding the
// element's place and the press arriving) is made again, as a user would
// after a miss, and fails the test if that misses too; either retry is
// recorded, and a recorded retry fails the run.
export async function click(app, css, options) {
  for (let attempt = 1; ; attempt++) {
    const el = await element(app, css, options);
    await waitFor(() => app.driver.executeAsync(STEADY, [css]), {
      what: `${css} holding still`,
    });
    await app.driver.execute(ARM, [css]);
    try {
      await app.driver.click(el);
    } catch (error) {
      // Drawn anew between finding it and clicking: nothing was pressed.
      if (error.error !== "stale element reference" || attempt >= 2)
        throw error;
      recordRetry("click", `${css} was drawn anew before the click`);
      continue;
    }
    // A page that went away with the click answers nothing here.
    const landed = await app.driver.execute(LANDED).catch(() => null);
    if (!landed || landed.hit) return;
    if (attempt >= 2)
      throw new Error(`the click on ${css} landed on ${landed.on} instead`);
    recordRetry("click", `the click on ${css} landed on ${landed.on}`);
  }
}

// Types into the element as a user would; "\uE007" is Enter.
export async function type(app, css, text) {
  const el = await element(app, css);
  await app.driver.command("POST", `/element/${Object.values(el)[0]}/value`, {
    text,
  });
}

export function textOf(app, css) {
  return app.driver.execute(
    "const el = document.querySelector(arguments[0]); return el ? el.textContent : null;",
    [css],
  );
}

export function textsOf(app, css) {
  return app.driver.execute(
    "return [...document.querySelectorAll(arguments[0])].map((el) => el.textContent);",
    [css],
  );
}

export const ENTER = "\uE007";

// The serious and critical axe-core findings of the current page, and any
// element id the page holds more than once (axe no longer looks for those,
// and a label or a description then names the wrong element).
export async function seriousViolations(app) {
  const loaded = await app.driver.execute(
    "return typeof window.axe === 'object'",
  );
  if (!loaded)
    await app.driver.execute(`${await readFile(AXE, "utf8")}\nreturn true;`);
  const found = await app.driver.executeAsync(
    `const done = arguments[0];
     axe.run(document).then(
       (r) => done(r.violations
         .filter((v) => v.impact === "serious" || v.impact === "critical")
         .map((v) => v.id + ": " + v.nodes.map((n) => n.target.join(" ")).join(", "))),
       (e) => done(["axe failed: " + e]),
     );`,
  );
  return [...found, ...(await duplicateIds(app))];
}

// Each id that more than one element of the page carries, with its count.
export function duplicateIds(app) {
  return app.driver.execute(
    `const seen = new Map();
     for (const el of document.querySelectorAll("[id]"))
       seen.set(el.id, (seen.get(el.id) ?? 0) + 1);
     return [...seen].filter(([, n]) => n > 1).map(([id, n]) => "duplicate id: " + id + " ×" + n);`,
  );
}

// Puts a whole value into a field at once, as a paste would, and focuses it.
// The change is made in a task of the page's own: a script of the driver runs
// while the page's microtasks may still be waiting, and the engine runs them
// after each listener of the event it dispatches. A redraw the page had
// queued then lands between the new text and the page's change handler, puts
// the field's old value back, and the handler never sees the change.
export async function setValue(app, css, value) {
  await element(app, css);
  await app.driver.executeAsync(
    `const [css, value, done] = arguments;
     const put = (el, text) => {
       const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(proto, "value").set.call(el, text);
       el.dispatchEvent(new Event("input", { bubbles: true }));
       el.focus();
     };
     const el = document.querySelector(css);
     // The kit's date-and-time field is a date box and a time box: the
     // "yyyy-mm-ddTHH:MM" value goes in as its two halves, one task each.
     const boxes = el.matches(".cv-datetimefield")
       ? [[el.querySelector(".cv-datefield-input"), value.split("T")[0] ?? ""],
          [el.querySelector(".cv-timefield"), value.split("T")[1] ?? ""]]
       : [[el, value]];
     const next = (i) =>
       i === boxes.length ? done() : setTimeout(() => { put(...boxes[i]); next(i + 1); }, 0);
     next(0);`,
    [css, value],
  );
}

// Chooses a value of one of the pages' selects as a user does: a click on
// the box opens its list, a click on the option holding the value chooses it.
export async function choose(app, css, value) {
  await click(app, css);
  const option = `.cv-select-menu [role="option"][data-value=${JSON.stringify(value)}]`;
  await click(app, option);
  await waitFor(
    () =>
      app.driver.execute("return !document.querySelector('.cv-select-menu')"),
    {
      what: `the list of ${css} closed`,
    },
  );
}

// Moves the pointer over the element, as a user does to show its toolbar.
export async function hover(app, css) {
  const el = await element(app, css);
  await app.driver.command("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [{ type: "pointerMove", duration: 0, origin: el, x: 0, y: 0 }],
      },
    ],
  });
}

export const KEY = {
  alt: "\uE00A",
  control: "\uE009",
  shift: "\uE008",
  escape: "\uE00C",
  tab: "\uE004",
  left: "\uE012",
  right: "\uE014",
};

// Presses a chord to whatever has the focus: every key down in order, then up.
export async function press(app, ...keys) {
  await app.driver.command("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [
          ...keys.map((value) => ({ type: "keyDown", value })),
          ...keys.reverse().map((value) => ({ type: "keyUp", value })),
        ],
      },
    ],
  });
}

// The element's box in the page, as getBoundingClientRect gives it.
export function rectOf(app, css) {
  return app.driver.execute(
    `const el = document.querySelector(arguments[0]);
     if (!el) return null;
     const r = el.getBoundingClientRect();
     return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };`,
    [css],
  );
}

// The data-testid of the focused element.
export function focusedTestId(app) {
  return app.driver.execute(
    "return document.activeElement?.dataset?.testid ?? null",
  );
}

// Presses a button of a message's toolbar as a keyboard user does: focus
// (which shows the toolbar) and activate, so it does not depend on where the
// pointer rests while the list settles.
export async function clickInToolbar(app, css) {
  await element(app, css);
  await app.driver.execute(
    "const b = document.querySelector(arguments[0]); b.focus(); b.click();",
    [css],
  );
}

// Signs in through the connect form as a user does and waits the usual time
// for the link to come online: against the loopback test server that takes
// well under a second, so a sign-in that grew slow fails instead of being
// waited out. How long it took is printed.
export async function signIn(app, url, username, password = "correct horse") {
  await element(app, '[data-testid="connect-form"]');
  await setValue(app, '[data-testid="connect-address"]', url);
  await setValue(app, '[data-testid="connect-username"]', username);
  await setValue(app, '[data-testid="connect-password"]', password);
  const started = performance.now();
  await click(app, '[data-testid="connect-submit"]');
  await element(app, '[data-testid="connection-badge"][data-state="online"]');
  console.log(
    `e2e: signed in as ${username} in ${Math.round(performance.now() - started)} ms`,
  );
}

// A section of the sidebar, opening "Explore" when the mode keeps it there.
// The mode may change once the dock has loaded, so the sidebar is read afresh
// until the section is shown.
export async function goToSection(app, section) {
  await waitFor(
    () =>
      app.driver.execute(
        `const shown = document.querySelector('[data-testid="section-' + arguments[0] + '"]');
         if (shown) return true;
         const button = document.querySelector('[data-testid="nav-' + arguments[0] + '"]');
         if (button) button.click();
         else document.querySelector('[data-testid="nav-explore"]')?.click();
         return false;`,
        [section],
      ),
    { what: `the ${section} section` },
  );
}

// The page reloaded to take a stored look, once it has settled in that theme:
// "online", or "signed-out" when it asks for a sign-in. The connect form also
// shows while a remembered session is resuming, so only a form beside a link
// that is not trying counts as signed out.
export async function reloadInTheme(app, theme) {
  await app.driver.execute("window.__e2eOldPage = true; location.reload()");
  return waitFor(
    () =>
      app.driver.execute(
        `if (window.__e2eOldPage || document.querySelector('[data-first-frame]')) return null;
         if (document.documentElement.dataset.theme !== arguments[0]) return null;
         const state = document.querySelector('[data-testid=connection-badge]')?.dataset.state;
         if (state === "online") return "online";
         const form = !!document.querySelector('[data-testid=connect-form]');
         return form && state !== "connecting" && state !== "reconnecting" ? "signed-out" : null;`,
        [theme],
      ),
    { what: `the page in the ${theme} theme`, timeout: 60000 },
  );
}

// The Tactical section, from the navigation (behind "Explore" when it is folded).
export async function openTactical(app) {
  const listed = await app.driver.execute(
    `return !!document.querySelector('[data-testid="nav-tactical"]')`,
  );
  if (!listed) await click(app, '[data-testid="nav-explore"]');
  await click(app, '[data-testid="nav-tactical"]');
}
