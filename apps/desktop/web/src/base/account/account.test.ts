import { describe, expect, it } from "vitest";
import { canChangePassword, passwordHint } from "./account";

describe("password change", () => {
  it.each([
    [
      { current: "old password", next: "1234567", again: "" },
      "account.password.tooShort",
      false,
    ],
    [
      { current: "old password", next: "1234567", again: "7654321" },
      "account.password.tooShort",
      false,
    ],
    [
      { current: "old password", next: "12345678", again: "12345679" },
      "account.password.mismatch",
      false,
    ],
    [
      { current: "12345678", next: "12345678", again: "87654321" },
      "account.password.mismatch",
      false,
    ],
    [
      { current: "12345678", next: "12345678", again: "12345678" },
      "account.password.unchanged",
      false,
    ],
    [{ current: "old password", next: "12345678", again: "" }, null, false],
    [{ current: "", next: "12345678", again: "12345678" }, null, false],
    [
      { current: "old password", next: "12345678", again: "12345678" },
      null,
      true,
    ],
  ])("%j hints %s", (fields, key, allowed) => {
    expect(passwordHint(fields)?.key ?? null).toBe(key);
    expect(canChangePassword(fields)).toBe(allowed);
  });

  it("counts characters, not code units, and says the minimum", () => {
    expect(
      passwordHint({ current: "", next: "🔑🔑🔑🔑🔑🔑🔑", again: "" }),
    ).toEqual({
      key: "account.password.tooShort",
      values: { n: 8 },
    });
  });
});
