/**
 * Turns raw key and mouse transitions into the overlay's jobs: Escape, the
 * quick action, the pointer-menu control, and capturing a new binding.
 */
import {
  type BindingTarget,
  type ControlBinding,
  reservedReason,
  sameControl,
} from "./settings";

export interface RawInputEvent {
  device: "key" | "mouse";
  code: number;
  name: string;
  pressed: boolean;
  repeat: boolean;
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
}

export type RouterAnswer =
  | { kind: "ignored" }
  | { kind: "escape" }
  | { kind: "capture-cancelled" }
  | { kind: "capture-refused"; text: string }
  | { kind: "captured"; target: BindingTarget; control: ControlBinding }
  | { kind: "quick-action" }
  | { kind: "pointer"; pressed: boolean };

const ESCAPE = 27;
const keyOf = (e: { device: string; code: number }) => `${e.device}:${e.code}`;

export class InputRouter {
  private count = 0;
  private readonly held = new Set<string>();
  private capture: {
    target: BindingTarget;
    armedAfterSeq: number;
    heldAtArm: Set<string>;
  } | null = null;

  constructor(
    private bindings: {
      quickAction: ControlBinding | null;
      pointerMenu: ControlBinding | null;
    },
  ) {}

  setBindings(bindings: InputRouter["bindings"]): void {
    this.bindings = bindings;
  }

  get armed(): BindingTarget | null {
    return this.capture?.target ?? null;
  }

  arm(target: BindingTarget): void {
    this.capture = {
      target,
      armedAfterSeq: this.count,
      heldAtArm: new Set(this.held),
    };
  }

  disarm(): boolean {
    const was = this.capture !== null;
    this.capture = null;
    return was;
  }

  reset(): void {
    this.held.clear();
    this.capture = null;
  }

  route(e: RawInputEvent): RouterAnswer {
    this.count += 1;
    const seq = this.count;
    const key = keyOf(e);
    if (e.pressed && !e.repeat) this.held.add(key);
    if (!e.pressed) {
      this.held.delete(key);
      this.capture?.heldAtArm.delete(key);
    }
    if (e.repeat) return { kind: "ignored" };
    if (e.device === "key" && e.code === ESCAPE) {
      if (!e.pressed) return { kind: "ignored" };
      if (this.capture) {
        this.capture = null;
        return { kind: "capture-cancelled" };
      }
      return { kind: "escape" };
    }
    const capture = this.capture;
    if (capture) {
      if (!e.pressed) return { kind: "ignored" };
      if (seq <= capture.armedAfterSeq) return { kind: "ignored" };
      if (capture.heldAtArm.has(key)) return { kind: "ignored" };
      const refused = reservedReason(e);
      if (refused) return { kind: "capture-refused", text: refused };
      this.capture = null;
      return {
        kind: "captured",
        target: capture.target,
        control: { device: e.device, code: e.code, name: e.name },
      };
    }
    if (sameControl(e, this.bindings.quickAction))
      return e.pressed ? { kind: "quick-action" } : { kind: "ignored" };
    if (sameControl(e, this.bindings.pointerMenu))
      return { kind: "pointer", pressed: e.pressed };
    return { kind: "ignored" };
  }
}
