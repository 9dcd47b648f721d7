import { describe, expect, it, vi } from "vitest";
import {
  type FirstFrameConfig,
  holdFrameInput,
  type ReturningGate,
  localDay,
  pickFirstFrame,
  returningFrameHolds,
  valueDigest,
} from "./firstFrameGate";

const LOW = "(max-height: 819px)";
const NARROW = "(max-width: 899px)";
const config: FirstFrameConfig = {
  stored: { "server-origin": null, session: null },
  walked: false,
  variants: [
    { media: { [NARROW]: false, [LOW]: true } },
    { media: { [NARROW]: false, [LOW]: false } },
  ],
};

const probeOf = (
  media: Record<string, boolean>,
  stored: Record<string, string>,
) => ({
  matches: (q: string) => media[q] ?? false,
  stored: (k: string) => stored[k] ?? null,
  keys: () => Object.keys(stored),
});

describe("pickFirstFrame", () => {
  it.each([
    ["a low window on a fresh store", { [LOW]: true }, {}, 0],
    ["a tall window", {}, {}, 1],
    [
      "a narrow window, which no drawing was made for",
      { [NARROW]: true },
      {},
      -1,
    ],
    ["a remembered session", { [LOW]: true }, { session: "token" }, -1],
    // An empty string is a value the page reads differently from none.
    ["a stored but empty address", {}, { "server-origin": "" }, -1],
    ["values the drawing never read", { [LOW]: true }, { other: "x" }, 0],
  ])(
    "%s",
    (
      _,
      media: Record<string, boolean>,
      stored: Record<string, string>,
      shown,
    ) => {
      expect(pickFirstFrame(config, probeOf(media, stored))).toBe(shown);
    },
  );

  it.each([
    ["an empty store", {}, 1],
    // A key the drawing never read may still have changed it: the page
    // walked the keys (a channel of local use, a session of some server).
    ["a key the drawing did not expect", { "corvalen.pins.v1": "[]" }, -1],
    ["a key it read, with the value it read", { session: "token" }, -1],
  ])(
    "a drawing that walked the stored keys, over %s",
    (_, stored: Record<string, string>, shown) => {
      const walked = { ...config, walked: true };
      expect(pickFirstFrame(walked, probeOf({}, stored))).toBe(shown);
    },
  );

  it("stays one function that works from its own source", () => {
    // The build writes the function's source into the page's start script.
    const revived = new Function(
      `return ${pickFirstFrame.toString()}`,
    )() as typeof pickFirstFrame;
    expect(revived({ ...config, walked: true }, probeOf({}, {}))).toBe(1);
  });
});

describe("returningFrameHolds", () => {
  const gate: ReturningGate = {
    stored: { session: valueDigest("token"), lastChannel: null },
    walked: true,
    media: { [LOW]: true },
    day: "2026-03-09",
    zone: -60,
    languages: ["de-DE", "en"],
    width: 1100,
    height: 720,
  };
  const now = {
    ...probeOf({ [LOW]: true }, { session: "token" }),
    day: () => "2026-03-09",
    zone: () => -60,
    languages: () => ["de-DE", "en"],
    width: () => 1100,
    height: () => 720,
  };
  it.each([
    ["everything as drawn", {}, true],
    // Times in the screen read "today" or "yesterday" by the day they are seen.
    ["another day", { day: () => "2026-03-10" }, false],
    ["another time zone", { zone: () => 0 }, false],
    ["other languages", { languages: () => ["en"] }, false],
    ["a window resized since", { height: () => 900 }, false],
    ["a session signed in again", { stored: () => "other" }, false],
    ["a taller window's media", { matches: () => false }, false],
    [
      "a key the drawing did not read",
      { keys: () => ["session", "pins"] },
      false,
    ],
  ])("%s", (_, change: object, holds) => {
    expect(
      returningFrameHolds(
        gate,
        { ...now, ...change },
        pickFirstFrame,
        valueDigest,
      ),
    ).toBe(holds);
  });

  it("names a day by its local date", () => {
    expect(localDay(new Date(2026, 0, 5, 23, 59))).toBe("2026-01-05");
  });

  it("keeps stored values as digests that tell them apart", () => {
    const token = "tok_304d557da30d7f0e5d11e08faf938a45c88d";
    expect(valueDigest(token)).toMatch(/^[0-9a-f]{16}$/);
    expect(valueDigest(token)).not.toContain("304d557d");
    expect(valueDigest(token)).not.toBe(valueDigest(token.slice(0, -1) + "e"));
    expect(valueDigest("")).not.toBe(valueDigest(null));
  });
});

describe("holdFrameInput", () => {
  it("keeps presses, clicks and keys from the frame until released, from its own source", () => {
    // The build writes the function's source into the page's start script.
    const hold = new Function(
      `return ${holdFrameInput.toString()}`,
    )() as typeof holdFrameInput;
    document.body.innerHTML = "<button>Send</button>";
    const button = document.querySelector("button")!;
    const reached = vi.fn();
    for (const kind of ["mousedown", "click", "keydown", "selectstart"]) {
      button.addEventListener(kind, reached);
      document.addEventListener(kind, reached);
    }
    const fire = () =>
      [
        new MouseEvent("mousedown", { bubbles: true, cancelable: true }),
        new MouseEvent("click", { bubbles: true, cancelable: true }),
        new KeyboardEvent("keydown", {
          key: "k",
          ctrlKey: true,
          bubbles: true,
          cancelable: true,
        }),
        new Event("selectstart", { bubbles: true, cancelable: true }),
      ].map((e) => button.dispatchEvent(e));

    const release = hold(window);
    expect(fire()).toEqual([false, false, false, false]);
    expect(reached).not.toHaveBeenCalled();

    expect(release()).toBe("");
    expect(fire()).toEqual([true, true, true, true]);
    expect(reached).toHaveBeenCalledTimes(8);
  });

  it("keeps the text typed while it holds, without shortcuts, for the live page", () => {
    const hold = new Function(
      `return ${holdFrameInput.toString()}`,
    )() as typeof holdFrameInput;
    const release = hold(window);
    const keys: [string, KeyboardEventInit?][] = [
      ["H"],
      ["i"],
      ["x"],
      ["Backspace"],
      [" "],
      ["Shift"],
      ["k", { ctrlKey: true }],
      ["ä"],
      ["🙂"],
      ["Enter"],
      ["ArrowLeft"],
    ];
    for (const [key, init] of keys)
      document.body.dispatchEvent(
        new KeyboardEvent("keydown", { key, bubbles: true, ...init }),
      );
    expect(release()).toBe("Hi ä🙂");
  });
});
