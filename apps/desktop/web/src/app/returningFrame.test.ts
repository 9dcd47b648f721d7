import { describe, expect, it } from "vitest";
import { CallLog } from "../platform/host/callLog";
import { type Env, memoryClipboard, memoryStore } from "../base/env";
import { recordingEnv, takeFirstCommit } from "./returningFrame";
import { valueDigest } from "../platform/firstFrameGate";

const envOf = (stored: Record<string, string>): Env => ({
  storage: memoryStore(stored),
  clipboard: memoryClipboard(),
  clock: {
    now: () => 0,
    setTimeout: () => 0,
    clearTimeout: () => {},
    setInterval: () => 0,
    clearInterval: () => {},
  },
  random: () => 0,
  media: { matches: (q) => q.includes("light"), subscribe: () => () => {} },
  languages: () => ["en"],
});

/** A screen drawn from the given host calls, each answered or not yet. */
type Answered = "answered" | "refused" | "pending";
async function drawn(
  calls: readonly (readonly [string, Answered])[],
  walk = false,
) {
  document.documentElement.setAttribute("data-theme", "dark");
  document.documentElement.setAttribute("data-first-frame-shown", "0");
  const mount = document.createElement("div");
  mount.innerHTML = '<main data-testid="section-channel">general</main>';
  const log = new CallLog();
  for (const [command, how] of calls)
    log.note(
      command,
      {},
      how === "answered"
        ? Promise.resolve({ of: command })
        : how === "refused"
          ? Promise.reject(new Error("no"))
          : new Promise(() => {}),
    );
  await Promise.resolve();
  const { env, reads, raw } = recordingEnv(envOf({ session: "token" }));
  env.storage.get("session");
  env.storage.get("lastChannel");
  // Code that reaches the window's storage itself is recorded too.
  const windowStorage = raw(() => localStorage);
  localStorage.setItem("origin", "https://ops.example");
  windowStorage()?.getItem("origin");
  if (walk) for (let i = 0; i < (windowStorage()?.length ?? 0); i++);
  env.media.matches("(prefers-color-scheme: light)");
  const taken = takeFirstCommit(document, mount, reads, log);
  // Reads after the screen was taken drew nothing of it.
  env.storage.get("later");
  return taken;
}

describe("takeFirstCommit", () => {
  it("keeps the screen with the answers and reads it was drawn from", async () => {
    const taken = await drawn([
      ["get_workspace", "answered"],
      ["plugin:webview|set_webview_zoom", "answered"],
      ["update_settings", "pending"],
    ]);
    if (typeof taken === "string") throw new Error(taken);
    expect(taken.markup).toContain("section-channel");
    expect(taken.calls).toEqual([
      { command: "get_workspace", args: {}, answer: { of: "get_workspace" } },
    ]);
    // The values as digests: the kept frame holds no session's token.
    expect(taken.gate.stored).toEqual({
      session: valueDigest("token"),
      lastChannel: null,
      origin: valueDigest("https://ops.example"),
    });
    expect(taken.gate.walked).toBe(false);
    expect(taken.gate.media).toEqual({ "(prefers-color-scheme: light)": true });
    expect(taken.look.attributes).toEqual({ "data-theme": "dark" });
  });

  it("says when the drawing walked the stored keys", async () => {
    const taken = await drawn([["get_workspace", "answered"]], true);
    expect(typeof taken !== "string" && taken.gate.walked).toBe(true);
  });

  it.each([
    [
      "an answer the host cannot give again",
      [
        ["get_workspace", "answered"],
        ["bridge_status", "answered"],
      ],
      "drawn from bridge_status",
    ],
    ["a refused read", [["get_profile", "refused"]], "drawn from get_profile"],
    ["no answer at all", [["get_profile", "pending"]], "drawn from no answer"],
  ] as const)("keeps nothing drawn from %s", async (_, calls, why) => {
    expect(await drawn(calls)).toBe(why);
  });
});
