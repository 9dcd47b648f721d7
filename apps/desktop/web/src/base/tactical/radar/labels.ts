/**
 * Where the scope's contact labels go: beside their marker, away from the
 * centre line, pushed down in 10 px steps until they clear every earlier
 * label and obstacle; a label that cannot find room in 8 tries is hidden
 * rather than drawn over another.
 */
export interface Box {
  x: number;
  y: number;
  w: number;
  /** The contact whose marker this is; its own label may touch it. */
  owner?: string;
}

export interface LabelRequest {
  id: string;
  /** Marker position relative to the scope's centre. */
  x: number;
  y: number;
  chars: number;
  tagged: boolean;
}

export interface PlacedLabel {
  id: string;
  x: number;
  y: number;
  w: number;
  anchor: "start" | "end";
  moved: boolean;
  hidden: boolean;
}

/** An account with no callsign and no known name: the first six characters of its id. */
export const shortAccountId = (id: string) => id.slice(0, 6);

/**
 * The name a member goes by on the board and the radar: the name the
 * connection knows, else the short id. A raw account id is no name.
 */
export const memberName = (accountId: string, known: string) =>
  known && known !== accountId ? known : shortAccountId(accountId);

export const LABEL_STEP = 10;
export const LABEL_TRIES = 8;
export const MARKER_W = 12;

export const labelWidth = (chars: number, tagged: boolean) =>
  (chars + (tagged ? 5 : 0)) * 5.6 + 6;

const overlaps = (a: Box, b: Box) =>
  a.x < b.x + b.w && b.x < a.x + a.w && Math.abs(a.y - b.y) < LABEL_STEP;

/** The ring distance labels: at x 3, 39.2 wide, 6 px below each ring's top. */
export const ringObstacles = (radius: number): Box[] =>
  [0.25, 0.5, 0.75, 1].map((f) => ({ x: 3, y: -f * radius + 6, w: 39.2 }));

export function placeLabels(
  requests: readonly LabelRequest[],
  obstacles: readonly Box[],
): PlacedLabel[] {
  const markers: Box[] = requests.map((r) => ({
    x: r.x - MARKER_W / 2,
    y: r.y,
    w: MARKER_W,
    owner: r.id,
  }));
  const blocking = [...obstacles, ...markers];
  const shown: Box[] = [];
  return requests.map((r) => {
    const w = labelWidth(r.chars, r.tagged);
    const right = r.x >= 0;
    const x = right ? r.x + 7 : r.x - 7 - w;
    for (let i = 0; i < LABEL_TRIES; i++) {
      const box = { x, y: r.y + i * LABEL_STEP, w };
      const clear =
        !shown.some((s) => overlaps(s, box)) &&
        !blocking.some((o) => o.owner !== r.id && overlaps(o, box));
      if (clear) {
        shown.push(box);
        return {
          id: r.id,
          x: right ? x : r.x - 7,
          y: box.y,
          w,
          anchor: right ? "start" : "end",
          moved: i > 0,
          hidden: false,
        };
      }
    }
    return {
      id: r.id,
      x,
      y: r.y,
      w,
      anchor: "start",
      moved: false,
      hidden: true,
    };
  });
}
