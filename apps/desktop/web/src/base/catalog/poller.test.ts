import { describe, expect, it } from "vitest";
import { manualClock } from "../../test/env";
import { RUN_POLL_MS, RunPoller } from "./poller";

describe("sync run polling", () => {
  it("reads every 3 s while a run is running and stops once none is", () => {
    const clock = manualClock();
    let answers = [
      [{ state: "running" }],
      [{ state: "running" }],
      [{ state: "succeeded" }],
    ];
    let reads = 0;
    const poller = new RunPoller(clock, () => {
      reads += 1;
      poller.update(answers.shift() ?? []);
    });
    poller.update([{ state: "failed" }, { state: "running" }]);
    clock.advance(RUN_POLL_MS - 1);
    expect(reads).toBe(0);
    clock.advance(1);
    expect(reads).toBe(1);
    clock.advance(RUN_POLL_MS * 10);
    expect(reads).toBe(3);
    expect(poller.polling).toBe(false);
    answers = [];
  });

  it("never reads after it is stopped, and an update while waiting adds no second timer", () => {
    const clock = manualClock();
    let reads = 0;
    const poller = new RunPoller(clock, () => (reads += 1));
    poller.update([{ state: "running" }]);
    poller.update([{ state: "running" }]);
    clock.advance(RUN_POLL_MS);
    expect(reads).toBe(1);
    poller.update([{ state: "running" }]);
    poller.stop();
    clock.advance(RUN_POLL_MS * 3);
    expect(reads).toBe(1);
  });
});
