import { describe, expect, it } from "vitest";
import { InputRouter, type RawInputEvent } from "./inputRouter";
import { RESERVED_TEXT } from "./settings";

const ev = (
  device: "key" | "mouse",
  code: number,
  pressed = true,
  repeat = false,
): RawInputEvent => ({
  device,
  code,
  name: device === "mouse" ? `Mouse${code}` : `K${code}`,
  pressed,
  repeat,
});

describe("input router", () => {
  it("routes each event by the bindings", () => {
    const r = new InputRouter({
      quickAction: { device: "key", code: 70, name: "F" },
      pointerMenu: { device: "mouse", code: 5, name: "Mouse5" },
    });
    const table: [RawInputEvent, unknown][] = [
      [ev("key", 70), { kind: "quick-action" }],
      [ev("key", 70, true, true), { kind: "ignored" }],
      [ev("key", 70, false), { kind: "ignored" }],
      [ev("mouse", 5), { kind: "pointer", pressed: true }],
      [ev("mouse", 5, false), { kind: "pointer", pressed: false }],
      [ev("key", 27), { kind: "escape" }],
      [ev("key", 27, false), { kind: "ignored" }],
      [ev("mouse", 1), { kind: "ignored" }],
    ];
    for (const [event, answer] of table) expect(r.route(event)).toEqual(answer);
  });

  it("captures on the next fresh press only", () => {
    const r = new InputRouter({ quickAction: null, pointerMenu: null });
    r.route(ev("key", 65)); // held while arming
    r.arm("quickAction");
    expect(r.route(ev("key", 65, true, true))).toEqual({ kind: "ignored" });
    expect(r.route(ev("key", 66, false))).toEqual({ kind: "ignored" });
    expect(r.route(ev("key", 16))).toEqual({
      kind: "capture-refused",
      text: RESERVED_TEXT.modifier,
    });
    expect(r.route(ev("key", 65, false))).toEqual({ kind: "ignored" });
    expect(r.route(ev("key", 65))).toEqual({
      kind: "captured",
      target: "quickAction",
      control: { device: "key", code: 65, name: "K65" },
    });
    expect(r.armed).toBeNull();
    r.arm("pointerMenu");
    expect(r.route(ev("key", 27))).toEqual({ kind: "capture-cancelled" });
    expect(r.armed).toBeNull();
  });
});
