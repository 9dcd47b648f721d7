import { describe, expect, it } from "vitest";
import { flush, pendingHooks } from "../../test/hooks";
import { OnboardingClient } from "./client";
import { percent, stepOf } from "./model";

const state = (meDone: number) => ({
  org: { archetype: "", steps: [] },
  me: { accountId: "me", steps: [{ id: "privacy", status: "skipped" }] },
  meDone,
  meTotal: 8,
});

describe("the setup client", () => {
  it("a step mark's answer replaces the state; a failed load keeps it", async () => {
    const t = pendingHooks();
    const onb = new OnboardingClient(t.h);
    expect([onb.state.meTotal, onb.state.orgTotal]).toEqual([8, 10]);
    const mark = onb.markMemberStep("privacy", "skipped");
    expect(t.sent[0]!.params).toEqual({
      step: "privacy",
      status: "skipped",
      note: "",
    });
    t.sent[0]!.answer(state(3));
    await mark;
    expect([onb.loaded, onb.state.meDone]).toEqual([true, 3]);
    expect(stepOf(onb.state.me.steps, "privacy").status).toBe("skipped");
    expect(stepOf(onb.state.me.steps, "media")).toMatchObject({
      status: "pending",
      source: "none",
    });
    void onb.load();
    t.sent[1]!.fail({ code: 500, message: "state unavailable" });
    await flush();
    expect([onb.loadError, onb.state.meDone]).toEqual(["state unavailable", 3]);
  });

  it("writes fail at once while offline", async () => {
    const t = pendingHooks(false);
    const onb = new OnboardingClient(t.h);
    await expect(onb.apply("fleet")).rejects.toMatchObject({ code: "offline" });
    expect(t.sent).toHaveLength(0);
  });

  it("progress is a rounded percentage, 0 when there are no steps", () => {
    expect([percent(1, 3), percent(2, 3), percent(0, 0)]).toEqual([33, 67, 0]);
  });
});
