import { describe, expect, it } from "vitest";
import { Signal, Store } from "./store";

class Counter extends Store<{ n: number }> {
  bump() {
    this.patch({ n: this.state.n + 1 });
  }
}

describe("the store primitive", () => {
  it("tells subscribers in order, lets one leave while being told, and nobody after dispose", () => {
    const signal = new Signal<string>();
    const heard: string[] = [];
    const offA = signal.subscribe((v) => {
      heard.push(`a:${v}`);
      offA();
    });
    signal.subscribe((v) => heard.push(`b:${v}`));
    signal.emit("1");
    signal.emit("2");
    expect(heard).toEqual(["a:1", "b:1", "b:2"]);
    signal.dispose();
    signal.emit("3");
    expect(heard).toHaveLength(3);
  });

  it("a change gives a new value and a higher version before anyone hears of it", () => {
    const store = new Counter({ n: 0 });
    const seen: [number, number][] = [];
    store.subscribe(() => seen.push([store.state.n, store.version]));
    const before = store.state;
    store.bump();
    expect(store.state).not.toBe(before);
    expect(seen).toEqual([[1, 1]]);
  });
});
