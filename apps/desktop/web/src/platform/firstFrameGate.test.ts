import { describe, expect, it } from "vitest";
import { type FirstFrameConfig, pickFirstFrame } from "./firstFrameGate";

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
