import { describe, expect, it } from "vitest";
import { fileLimitKb, pictureRefusal } from "./pictures";

describe("picture limits and refusals", () => {
  it("says each slot's limit in KB of a file that still fits", () => {
    // 73710 bytes is the largest PNG avatar the host takes.
    expect(fileLimitKb("avatar")).toBe(Math.floor(73710 / 1024));
    expect(fileLimitKb("banner")).toBe(287);
  });

  it.each([
    [
      "avatar image is too large: 98306 bytes encoded, limit 98304",
      "avatar",
      {
        key: "identity.picture.tooLarge.avatar",
        values: { size: 72, limit: 71 },
      },
    ],
    [
      "banner image is too large: 2000000 bytes encoded, limit 393216",
      "banner",
      {
        key: "identity.picture.tooLarge.banner",
        values: { size: 1465, limit: 287 },
      },
    ],
    [
      "unsupported image type (PNG, JPEG, GIF and WebP are stored)",
      "avatar",
      { key: "identity.picture.unsupported" },
    ],
    ["the selected file is empty", "banner", { key: "identity.picture.empty" }],
    ["media storage i/o: denied", "avatar", null],
  ] as const)("%s", (text, slot, want) => {
    expect(pictureRefusal(text, slot)).toEqual(want);
  });
});
