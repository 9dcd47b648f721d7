import { describe, expect, it } from "vitest";
import { ServiceBridge } from "./services";

/** A host whose file chooser stays open until the test answers it. */
class ChooserHost extends ServiceBridge {
  readonly kind = "native" as const;
  readonly isDesktop = true;
  readonly calls: string[] = [];
  private answer: ((value: unknown) => void) | null = null;
  invokeRaw(command: string): Promise<unknown> {
    this.calls.push(command);
    return new Promise((resolve) => (this.answer = resolve));
  }
  listen() {
    return () => {};
  }
  fileAddress() {
    return null;
  }
  choose(value: unknown) {
    this.answer?.(value);
  }
}

describe("the file chooser", () => {
  it("is asked for once while it is open, and again once it has closed", async () => {
    const host = new ChooserHost("main");
    const first = host.openFileDialog({ multiple: true });
    await expect(host.openFileDialog()).resolves.toBeNull();
    expect(host.calls).toEqual(["plugin:dialog|open"]);
    host.choose(["/a.png"]);
    await expect(first).resolves.toEqual(["/a.png"]);
    const next = host.openFileDialog();
    host.choose("/b.png");
    await expect(next).resolves.toBe("/b.png");
    expect(host.calls).toHaveLength(2);
  });
});
