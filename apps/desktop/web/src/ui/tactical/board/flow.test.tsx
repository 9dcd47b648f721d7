// A route under way shows its direction with moving dashes, but each moving
// dash repaints the board beneath it every frame: a busy board holds them
// still.
import { screen } from "@testing-library/react";
import { beforeAll, describe, expect, it } from "vitest";
import { renderBoard, standInForCanvasDom } from "../../../test/tacticalBoard";
import { MAX_FLOWING_ROUTES } from "./layers";

beforeAll(standInForCanvasDom);

const P = "commander.tactical.";

function boardWith(underWay: number, finished: number) {
  const route = (i: number, status: string) => ({
    id: `r${i}`,
    kind: "movement",
    status,
    revision: 1,
    waypoints: [
      { id: `a${i}`, x: 0, y: i * 40, status: "pending", type: "regular" },
      { id: `b${i}`, x: 300, y: i * 40, status: "pending", type: "regular" },
    ],
  });
  const routes = [
    ...Array.from({ length: underWay }, (_, i) => route(i, "active")),
    ...Array.from({ length: finished }, (_, i) =>
      route(underWay + i, "complete"),
    ),
  ];
  const answers: Record<string, () => unknown> = {
    [P + "listBoards"]: () => [{ id: "b1", name: "Ops" }],
    [P + "snapshot"]: () => ({
      boardId: "b1",
      seq: 1,
      revision: 1,
      board: { id: "b1", name: "Ops", revision: 1 },
      units: [{ id: "u0", callsign: "Lead", x: 0, y: 0, revision: 1 }],
      routes,
    }),
    [P + "workingStrokes"]: () => [],
    [P + "listSnapshots"]: () => [],
  };
  renderBoard((method) => answers[method]?.());
}

describe("moving dashes", () => {
  it.each([
    ["a few routes under way", 3, 20, 3],
    ["as many as may move", MAX_FLOWING_ROUTES, 0, MAX_FLOWING_ROUTES],
    ["one more than that", MAX_FLOWING_ROUTES + 1, 0, 0],
  ])("%s", async (_, underWay, finished, flowing) => {
    boardWith(underWay, finished);
    await screen.findByText("Lead");
    expect(
      document.querySelectorAll('[data-testid="tac-routes-layer"] polyline')
        .length,
    ).toBeGreaterThan(0);
    expect(document.querySelectorAll(".cv-tac-route-flow")).toHaveLength(
      flowing,
    );
  });
});
