/**
 * The built-in replay: an authored square patrol on Daymar, so the radar can
 * be tried without anyone in the game. It is never presented as live.
 */
import type { ReplayPoint, ReplaySample } from "../../telemetry/adapters";

export const SAMPLE_NAME = "daymar-patrol";
const STEP_M = 120;
const LEG = 41;

export function patrolSample(): ReplaySample {
  const points: ReplayPoint[] = [];
  const legs: [number, number, number, number, number][] = [
    // start x, start y, dx, dy, heading
    [0, 0, 0, 1, 0],
    [0, 4920, 1, 0, 90],
    [4920, 4920, 0, -1, 180],
    [4920, 0, -1, 0, 270],
  ];
  for (const [sx, sy, dx, dy, heading] of legs)
    for (let k = 1; k <= LEG; k++) {
      const i = points.length;
      points.push({
        tMs: i * 2000,
        x: sx + dx * k * STEP_M,
        y: sy + dy * k * STEP_M,
        z: 2000 + 150 * Math.sin((2 * Math.PI * i) / 30),
        headingDeg: heading,
      });
    }
  return {
    provenance: {
      capturedBy: "authored",
      method:
        "authored by hand, not captured from the game; replay is always labelled as such",
      capturedAt: "2026-01-01T00:00:00Z",
    },
    frameId: "planetary:stanton.crusader.daymar",
    points,
  };
}
