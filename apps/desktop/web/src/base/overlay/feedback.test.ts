import { describe, expect, it } from "vitest";
import { QuickActionFeedback } from "./feedback";

const clock = () => {
  let now = 1000;
  return { now: () => now, advance: (ms: number) => (now += ms) };
};
const sending = (ticket: string) => ({
  ticket,
  actionId: "a1",
  labelAtDispatch: "Acknowledge",
  state: "sending" as const,
  message: "",
});

describe("quick-action feedback", () => {
  it("shows a sending press with no answer as unknown after 10 s, for 6 s", () => {
    const t = clock();
    const f = new QuickActionFeedback(t.now);
    f.begin(sending("t1"));
    t.advance(10_000);
    expect(f.visible()?.state).toBe("sending");
    t.advance(1);
    expect(f.visible()).toMatchObject({ state: "unknown", message: "" });
    t.advance(5_999);
    expect(f.visible()?.state).toBe("unknown");
    t.advance(1);
    expect(f.visible()).toBeNull();
  });

  it("terminal results show for 2.5 s and refusals for 4 s", () => {
    const t = clock();
    const f = new QuickActionFeedback(t.now);
    f.begin(sending("t1"));
    expect(f.resolve("t1", { state: "success" })).toBe("applied");
    expect(f.resolve("t1", { state: "success" })).toBe("duplicate");
    t.advance(2499);
    expect(f.visible()?.state).toBe("success");
    t.advance(1);
    expect(f.visible()).toBeNull();
    f.begin({ ...sending(""), state: "refused", message: "no-primary" });
    t.advance(3999);
    expect(f.visible()?.state).toBe("refused");
    t.advance(1);
    expect(f.visible()).toBeNull();
  });

  it("a late answer updates its remembered press without showing it over the current one", () => {
    const t = clock();
    const f = new QuickActionFeedback(t.now);
    f.begin(sending("t1"));
    t.advance(11_000);
    f.visible();
    f.begin(sending("t2"));
    expect(f.resolve("t1", { state: "success", message: "ok" })).toBe("stale");
    expect(f.visible()?.ticket).toBe("t2");
    expect(f.recent().find((a) => a.ticket === "t1")?.state).toBe("success");
    expect(f.resolve("nope", { state: "success" })).toBe("unknown");
    expect(f.resolve("", { state: "success" })).toBe("unknown");
    expect([f.late, f.unknown, f.duplicates]).toEqual([1, 2, 0]);
  });

  it("an answer for the last press after it expired brings it back", () => {
    const t = clock();
    const f = new QuickActionFeedback(t.now);
    f.begin({ ...sending("t1"), state: "offline" });
    t.advance(3000);
    expect(f.visible()).toBeNull();
    expect(f.resolve("t1", { state: "success" })).toBe("applied");
    expect(f.visible()?.state).toBe("success");
  });

  it("keeps the newest 20 presses", () => {
    const f = new QuickActionFeedback(() => 0);
    for (let i = 0; i < 25; i++) f.begin(sending(`t${i}`));
    expect(f.recent()).toHaveLength(20);
    expect(f.recent()[0].ticket).toBe("t4");
  });
});
