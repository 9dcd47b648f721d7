/**
 * Where a follow token's two-line label goes on the board. A token usually
 * sits near its own squad's node, so the label tries the right side, then the
 * left, moving down a line at a time until it clears every node, the other
 * tokens and the labels placed before it. With no room it keeps the right
 * side: a crowded label is better than a missing one.
 */
export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface TokenLabelRequest {
  id: string;
  /** The token's centre, in board units. */
  x: number;
  y: number;
  /** The longer of the label's two lines. */
  chars: number;
}

export interface PlacedTokenLabel {
  id: string;
  /** The text's anchor point, relative to the token. */
  dx: number;
  dy: number;
  anchor: "start" | "end";
  moved: boolean;
}

/** The token's ring and its gap to the label. */
export const TOKEN_GAP = 12;
/** Two lines of 10 px text. */
export const TOKEN_LABEL_H = 24;
export const TOKEN_STEP = 12;
export const TOKEN_TRIES = 8;
const CHAR_W = 6;
const RING = 10;

export const tokenLabelWidth = (chars: number) => chars * CHAR_W + 6;

const overlaps = (a: Rect, b: Rect) =>
  a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

export function placeTokenLabels(
  tokens: readonly TokenLabelRequest[],
  obstacles: readonly Rect[],
): PlacedTokenLabel[] {
  const rings: Rect[] = tokens.map((t) => ({
    x: t.x - RING,
    y: t.y - RING,
    w: RING * 2,
    h: RING * 2,
  }));
  const taken: Rect[] = [...obstacles, ...rings];
  return tokens.map((t) => {
    const w = tokenLabelWidth(t.chars);
    for (let i = 0; i < TOKEN_TRIES; i++) {
      const top = t.y - TOKEN_LABEL_H / 2 + i * TOKEN_STEP;
      for (const right of [true, false]) {
        const box = {
          x: right ? t.x + TOKEN_GAP : t.x - TOKEN_GAP - w,
          y: top,
          w,
          h: TOKEN_LABEL_H,
        };
        if (taken.some((o) => overlaps(o, box))) continue;
        taken.push(box);
        return {
          id: t.id,
          dx: right ? TOKEN_GAP : -TOKEN_GAP,
          dy: i * TOKEN_STEP,
          anchor: right ? "start" : "end",
          moved: i > 0,
        };
      }
    }
    return { id: t.id, dx: TOKEN_GAP, dy: 0, anchor: "start", moved: false };
  });
}
