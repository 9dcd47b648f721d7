import { describe, expect, it } from "vitest";
import {
  type Rect,
  TOKEN_GAP,
  TOKEN_LABEL_H,
  placeTokenLabels,
  tokenLabelWidth,
} from "./tokenLabels";

const overlaps = (a: Rect, b: Rect) =>
  a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

/** The box a placed label covers, in board units. */
function boxOf(
  t: { x: number; y: number; chars: number },
  p: { dx: number; dy: number; anchor: string },
): Rect {
  const w = tokenLabelWidth(t.chars);
  return {
    x: p.anchor === "start" ? t.x + p.dx : t.x + p.dx - w,
    y: t.y + p.dy - TOKEN_LABEL_H / 2,
    w,
    h: TOKEN_LABEL_H,
  };
}

describe("follow token labels", () => {
  // Alpha's node: 130 × 34 at (200, 200).
  const node = { x: 200, y: 200, w: 130, h: 34 };

  it("keep the right side when it is clear", () => {
    const [p] = placeTokenLabels([{ id: "a", x: 0, y: 0, chars: 20 }], [node]);
    expect(p).toMatchObject({ dx: TOKEN_GAP, dy: 0, anchor: "start" });
  });

  it.each([
    // A token just left of its node: the label goes to the left.
    ["left of the node", { x: 190, y: 215 }, { anchor: "end", dy: 0 }],
    // A token on the node: neither side clears it until below it.
    ["on the node", { x: 260, y: 215 }, { anchor: "start", moved: true }],
  ])("move off the anchor's node when the token sits %s", (_, at, expected) => {
    const token = { id: "a", ...at, chars: 20 };
    const [p] = placeTokenLabels([token], [node]);
    expect(p).toMatchObject(expected);
    expect(overlaps(boxOf(token, p!), node)).toBe(false);
  });

  it("keep two tokens' labels apart", () => {
    const tokens = [
      { id: "a", x: 0, y: 0, chars: 24 },
      { id: "b", x: 4, y: 6, chars: 24 },
    ];
    const [a, b] = placeTokenLabels(tokens, []);
    expect(overlaps(boxOf(tokens[0]!, a!), boxOf(tokens[1]!, b!))).toBe(false);
  });

  it("stay on the right when nowhere is clear", () => {
    const wall = { x: -1000, y: -1000, w: 2000, h: 2000 };
    const [p] = placeTokenLabels([{ id: "a", x: 0, y: 0, chars: 5 }], [wall]);
    expect(p).toMatchObject({ dx: TOKEN_GAP, dy: 0, moved: false });
  });
});
