import { describe, expect, it } from "vitest";
import { FRAME_LIMIT, directSocketFactory } from "./direct";

class FakeSocket {
  static last: FakeSocket;
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onerror: ((e: unknown) => void) | null = null;
  onclose: (() => void) | null = null;
  closed = false;
  constructor(readonly url: string) {
    FakeSocket.last = this;
  }
  send() {}
  close() {
    this.closed = true;
    this.onclose?.();
  }
}

describe("the page's session socket", () => {
  const open = () => {
    const heard: string[] = [];
    const errors: string[] = [];
    const facade = directSocketFactory(
      "http://127.0.0.1:9",
      FakeSocket as never,
    )();
    facade.onmessage = (text) => heard.push(text);
    facade.onerror = (e) => errors.push((e as Error).message);
    return { heard, errors, ws: FakeSocket.last };
  };

  it.each([
    ["a frame at the limit", () => "x".repeat(FRAME_LIMIT), true],
    ["a frame one byte over", () => "x".repeat(FRAME_LIMIT + 1), false],
    ["64 MB", () => "x".repeat(2 * FRAME_LIMIT), false],
    // Fewer characters than the limit, more bytes in UTF-8.
    [
      "multi-byte text past the limit",
      () => "€".repeat(FRAME_LIMIT / 2),
      false,
    ],
  ])("%s: read %s", (_, make, read) => {
    const text = make();
    const t = open();
    t.ws.onmessage!({ data: text });
    t.ws.onmessage!({ data: "after" });
    if (read) {
      expect(t.heard.map((h) => h.length)).toEqual([text.length, 5]);
      expect(t.ws.closed).toBe(false);
    } else {
      // Nothing of it, nor anything after it, reaches the session.
      expect(t.heard).toEqual([]);
      expect(t.ws.closed).toBe(true);
      expect(t.errors[0]).toMatch(/byte limit this connection carries/);
    }
  });
});
