import { afterEach, describe, expect, it, vi } from "vitest";
import { windowEnv } from "../platform/env";
import { FakeHost } from "../platform/host/fake";
import { CallLog } from "../platform/host/callLog";
import { startMain } from "./startMain";
import { chatView } from "./lazySections";
import { captureFirstFrame } from "../firstFrame";
import { LOCAL_LAST_CHANNEL_KEY } from "./root/navigationStore";
import type { ReturningFrame } from "./returningFrame";
import {
  FIRST_FRAME_RELEASE,
  FIRST_FRAME_SHOWN,
  FIRST_FRAME_VARIANT,
} from "../platform/firstFrameGate";

/** The main page started in this window as the program starts it, on a new state folder. */
async function startPage(mount: HTMLElement, host = new FakeHost()) {
  const started = startMain({
    host,
    calls: new CallLog(),
    env: windowEnv(window),
    document,
    mount,
    search: "",
    setTitle: () => {},
  });
  await started.store.start();
  return started;
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.getElementById("root")?.remove();
  document.documentElement.removeAttribute(FIRST_FRAME_SHOWN);
});

it("draws a start without the first frame once the host has answered, not the screen before", async () => {
  // No server link: nothing reaches for the network after the test.
  vi.stubGlobal("WebSocket", undefined);
  document.body.innerHTML = '<div id="root"></div>';
  const mount = document.getElementById("root")!;
  // Every section the window shows, as it changes.
  const shown: string[] = [];
  const look = () => {
    const section = mount
      .querySelector("main[data-testid^=section-]")
      ?.getAttribute("data-testid");
    if (section && section !== shown.at(-1)) shown.push(section);
  };
  const observer = new MutationObserver(look);
  observer.observe(mount, { subtree: true, childList: true, attributes: true });
  const { root } = await startPage(mount);
  await vi.waitFor(() =>
    expect(mount.querySelector("[data-testid=app-root]")).not.toBeNull(),
  );
  observer.disconnect();
  look();
  root.unmount();
  // The dock is what the page shows only before its first load is in.
  expect(shown).toEqual(["section-channel"]);
});

it("keeps the answered screen of a start whose first screen came before the host's answers", async () => {
  vi.stubGlobal("WebSocket", undefined);
  document.body.innerHTML = '<div id="root"></div>';
  const mount = document.getElementById("root")!;
  localStorage.clear();
  // A returning local user's open channel, its list answered late, as on a
  // busy machine: after the start has drawn its first screen.
  let answer = () => {};
  const late = new Promise<void>((resolve) => (answer = resolve));
  class SlowHost extends FakeHost {
    // Its calls from the start on, logged as the program's host logs them.
    log?: CallLog;
    override invokeRaw(command: string, args: Record<string, unknown> = {}) {
      const answer = (async () => {
        if (command === "get_channel_summaries") await late;
        return super.invokeRaw(command, args);
      })();
      this.log?.note(command, args, answer);
      return answer;
    }
  }
  const host = new SlowHost().on("keep_first_frame", () => null);
  const general = await host.invoke("create_channel", { name: "general" });
  await host.invoke("send_message", {
    channelId: general.id,
    body: "see you at the jump point",
  });
  localStorage.setItem(LOCAL_LAST_CHANNEL_KEY, general.id);
  // The chat view's code is in before the start, as the program's bundle
  // has it at once: fetched here for the first time, it is compiled on
  // demand, which on a busy machine outlasts the start's wait for answers.
  await chatView.load();
  host.log = new CallLog();
  const { root } = startMain({
    host,
    calls: host.log,
    env: windowEnv(window),
    document,
    mount,
    search: "",
    setTitle: () => {},
  });
  await vi.waitFor(() =>
    expect(mount.querySelector("[data-testid=app-root]")).not.toBeNull(),
  );
  expect(mount.textContent).not.toContain("see you at the jump point");
  answer();
  await vi.waitFor(
    () => expect(host.callsOf("keep_first_frame")).toHaveLength(1),
    { timeout: 15_000 },
  );
  const { frame } = host.callsOf("keep_first_frame")[0]!.args as {
    frame: ReturningFrame | null;
  };
  expect(frame?.markup).toContain("see you at the jump point");
  expect(frame?.calls.map((c) => c.command)).toEqual(
    expect.arrayContaining(["get_channel_summaries", "get_messages"]),
  );
  expect(frame?.gate.stored).toHaveProperty(LOCAL_LAST_CHANNEL_KEY);
  root.unmount();
}, 30_000);

describe("a start that shows the frame its HTML brought", () => {
  // The frame as the build draws it, and the page started over it as the
  // window starts it: the frame shown, another variant hidden beside it.
  async function startOver(edit: (markup: string) => string) {
    vi.stubGlobal("WebSocket", undefined);
    document.body.innerHTML = '<div id="root"></div>';
    const { markup } = await captureFirstFrame(window);
    localStorage.clear();
    document.body.innerHTML =
      `<div id="root"><div ${FIRST_FRAME_VARIANT}="0">x</div>` +
      `<div ${FIRST_FRAME_VARIANT}="1">${edit(markup)}</div></div>`;
    document.documentElement.setAttribute(FIRST_FRAME_SHOWN, "1");
    // The head script holds the user's input back while the frame shows.
    const release = vi.fn();
    Object.assign(window, { [FIRST_FRAME_RELEASE]: release });
    const mount = document.getElementById("root")!;
    const frame = mount.children[1] as HTMLElement;
    const sidebar = mount.querySelector("[data-testid=sidebar]");
    const warned = vi.spyOn(console, "warn").mockImplementation(() => {});
    const host = new FakeHost();
    const { root } = await startPage(mount, host);
    await vi.waitFor(() =>
      expect(frame.hasAttribute(FIRST_FRAME_VARIANT)).toBe(false),
    );
    return { mount, frame, sidebar, warned, root, host, release };
  }

  it("takes the frame over: its nodes become the live page's, input let through", async () => {
    const { mount, frame, sidebar, warned, root, release } = await startOver(
      (m) => m,
    );
    expect(warned).not.toHaveBeenCalled();
    expect(mount.children).toHaveLength(1);
    expect(release).toHaveBeenCalledOnce();
    expect(FIRST_FRAME_RELEASE in window).toBe(false);
    expect(frame.style.display).toBe("contents");
    expect(mount.querySelector("[data-testid=sidebar]")).toBe(sidebar);
    root.unmount();
  }, 20_000);

  it("draws the screen anew over a frame that differs from it", async () => {
    const { frame, sidebar, warned, root, host } = await startOver((m) =>
      m.replaceAll(">My Workspace<", ">Old Workspace<"),
    );
    expect(warned).toHaveBeenCalled();
    expect(sidebar?.isConnected).toBe(false);
    expect(frame.textContent).toContain("My Workspace");
    expect(frame.textContent).not.toContain("Old Workspace");
    // The frame that no longer holds is not shown at the next start.
    await vi.waitFor(
      () => expect(host.callsOf("keep_first_frame")).toHaveLength(1),
      { timeout: 5000 },
    );
    root.unmount();
  }, 20_000);
});
