import { describe, expect, it } from "vitest";
import { Inbox, paced } from "./inbox";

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

describe("paced", () => {
  // Batches opened at the given times: which were told at the end of their
  // turn and which waited for a frame.
  it.each([
    { at: [0, 500, 1000], soon: 3, frame: 0 },
    { at: [0, 10, 20, 30], soon: 1, frame: 3 },
    { at: [0, 10, 300, 310], soon: 2, frame: 2 },
  ])("batches opened at $at: $soon told at once, $frame at a frame", (c) => {
    let clock = 0;
    const soon: (() => void)[] = [];
    const frame: (() => void)[] = [];
    const tell = paced({
      now: () => clock,
      soon: (fn) => soon.push(fn),
      frame: (fn) => frame.push(fn),
    });
    let told = 0;
    const counts = { soon: 0, frame: 0 };
    for (const at of c.at) {
      clock = at;
      const before = { soon: soon.length, frame: frame.length };
      tell(() => (told += 1));
      counts.soon += soon.length - before.soon;
      counts.frame += frame.length - before.frame;
      // Each batch is told before the next opens, as the session does.
      (soon.pop() ?? frame.pop())?.();
    }
    expect(counts).toEqual({ soon: c.soon, frame: c.frame });
    expect(told).toBe(c.at.length);
  });
});
