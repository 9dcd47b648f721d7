import { describe, expect, it } from "vitest";
import type { BridgeDevice } from "../devices/records";
import { NOT_SUBSCRIBED, pairOverlay } from "./pairing";
import { failureState, primaryAction, refusalOf } from "./quickAction";

const device = (deviceId: string, deviceKind: string, revoked = false) =>
  ({ deviceId, deviceKind, revoked }) as BridgeDevice;

function bridge(dispatchable = true) {
  const revoked: string[] = [];
  const scopes: string[][] = [];
  return {
    revoked,
    scopes,
    dispatchable,
    start: async () => ({
      running: true,
      endpoint: "ws://127.0.0.1:8799",
      devices: [
        device("d1", "overlay"),
        device("d2", "overlay", true),
        device("d3", "phone"),
      ],
    }),
    revoke: async (id: string) => void revoked.push(id),
    issueOverlayCode: async (s: string[]) => {
      scopes.push(s);
      return {
        code: "123456",
        scopes: s,
        expiresAt: "",
        endpoint: "ws://127.0.0.1:8799",
      };
    },
  };
}

describe("pairing the overlay", () => {
  it("revokes the live overlay devices and pairs with read scope only when actions are off", async () => {
    const b = bridge();
    const sent: unknown[] = [];
    const r = await pairOverlay(b, false, async (p) => void sent.push(p));
    expect(b.revoked).toEqual(["d1"]);
    expect(b.scopes).toEqual([["state:read:operation"]]);
    expect(sent).toEqual([
      { endpoint: "ws://127.0.0.1:8799", code: "123456", allowActions: false },
    ]);
    expect(r).toEqual({ pairing: sent[0] });
    await pairOverlay(b, true, async () => {});
    expect(b.scopes[1]).toContain("action:order");
  });

  it("does not pair when presses would reach nobody", async () => {
    const b = bridge(false);
    expect(await pairOverlay(b, true, async () => {})).toEqual({
      error: NOT_SUBSCRIBED,
    });
    expect(b.scopes).toEqual([]);
  });
});

describe("the quick action", () => {
  it("takes the lightest primary and says why it cannot fire", () => {
    const actions = [
      { id: "b", group: "primary", weight: 1, rpc: { method: "m" } },
      {
        id: "a",
        group: "primary",
        weight: 1,
        rpc: { method: "m" },
        consequential: true,
      },
      { id: "c", group: "other", weight: 0, rpc: { method: "m" } },
    ];
    const p = primaryAction(actions);
    expect(p?.id).toBe("a");
    expect(refusalOf(p)).toBe("confirm-required");
    expect(refusalOf(null)).toBe("no-primary");
    expect(refusalOf({ id: "x", rpc: null })).toBe("not-executable");
    expect(refusalOf(actions[0])).toBe("");
  });

  it.each([
    [{ code: "offline" }, "offline"],
    [{ code: 403 }, "unauthorized"],
    [{ code: 500, kind: "stale" }, "stale"],
    [{ code: 409, kind: "lifecycle" }, "rejected"],
    [{ code: 409 }, "conflict"],
    [{ code: 412 }, "stale"],
    [{ code: 500 }, "rejected"],
  ])("failure %j → %s", (error, state) => {
    expect(failureState(error)).toBe(state);
  });
});
