import { describe, expect, it, vi } from "vitest";
import { moduleOnDemand } from "./lazySections";

describe("a module fetched on demand", () => {
  it("is fetched once, answered at once after, and fetched again after a failure", async () => {
    const module = { answer: 42 };
    const fetch = vi
      .fn<() => Promise<typeof module>>()
      .mockRejectedValueOnce(new Error("chunk not found"))
      .mockResolvedValue(module);
    const code = moduleOnDemand(fetch);

    expect(code.now()).toBeNull();
    await expect(code.load()).rejects.toThrow("chunk not found");
    expect(code.now()).toBeNull();

    const [a, b] = await Promise.all([code.load(), code.load()]);
    expect(a).toBe(module);
    expect(b).toBe(module);
    expect(code.now()).toBe(module);
    await code.load();
    expect(fetch).toHaveBeenCalledTimes(2);
  });
});
