import { describe, expect, it } from "vitest";
import { Inbox } from "./inbox";

// A task queue and a clock the test moves: each piece of work costs `cost` ms.
function harness(cost: number, sliceMs = 5) {
  let clock = 0;
  const tasks: (() => void)[] = [];
  const inbox = new Inbox({
    now: () => clock,
    post: (fn) => tasks.push(fn),
    sliceMs,
  });
  const done: number[] = [];
  const push = (n: number, fail = false) =>
    inbox.push(() => {
      clock += cost;
      done.push(n);
      if (fail) throw new Error(`piece ${n}`);
    });
  const runTask = () => tasks.shift()?.();
  return { inbox, tasks, done, push, runTask };
}

describe("Inbox", () => {
  it("queues arrivals and applies them later, in order, in one task while they fit a slice", () => {
    const h = harness(1);
    for (let i = 0; i < 4; i++) h.push(i);
    expect(h.done).toEqual([]);
    expect(h.tasks).toHaveLength(1);
    h.runTask();
    expect(h.done).toEqual([0, 1, 2, 3]);
    expect(h.tasks).toHaveLength(0);
  });

  it.each([
    { cost: 1, sliceMs: 5, perSlice: 5 },
    { cost: 2, sliceMs: 5, perSlice: 3 },
    { cost: 10, sliceMs: 5, perSlice: 1 },
  ])(
    "a burst of 500 at $cost ms each runs $perSlice a slice, each slice its own task, none lost",
    ({ cost, sliceMs, perSlice }) => {
      const h = harness(cost, sliceMs);
      for (let i = 0; i < 500; i++) h.push(i);
      const sizes: number[] = [];
      while (h.tasks.length > 0) {
        const before = h.done.length;
        h.runTask();
        sizes.push(h.done.length - before);
        // Arrivals between slices join the end of the queue.
        if (sizes.length === 3) h.push(500);
      }
      expect(h.done).toEqual([...Array(501).keys()]);
      expect(Math.max(...sizes)).toBe(perSlice);
      expect(h.inbox.waiting).toBe(0);
    },
  );

  it("a piece that throws leaves the rest to run after it", () => {
    const h = harness(1);
    h.push(0);
    h.push(1, true);
    h.push(2);
    expect(() => h.runTask()).toThrow("piece 1");
    expect(h.tasks).toHaveLength(1);
    h.runTask();
    expect(h.done).toEqual([0, 1, 2]);
  });
});
