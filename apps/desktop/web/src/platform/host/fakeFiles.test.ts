import { describe, expect, it } from "vitest";
import rules from "../../../../../../tests/fixtures/attachment-rules.json";
import {
  attachmentProblems,
  contentMatchesMime,
  isSafeAttachmentPath,
  mimeFromName,
  sanitizeAttachmentName,
} from "./fakeFiles";

// The same case file runs against the program's own rules.
const bytes = (hex: string) =>
  Uint8Array.from(hex.match(/../g) ?? [], (h) => parseInt(h, 16));

describe("the fake host's attachment rules (shared cases)", () => {
  it.each(rules.cases.names)("%s is %s", (name, mime) =>
    expect(mimeFromName(name)).toBe(mime),
  );

  it.each(rules.cases.checks)("checks $name of $size bytes", (row) =>
    expect(attachmentProblems(row)).toEqual(row.errors),
  );

  it.each(rules.cases.paths)("path %s safe: %s", (path, safe) =>
    expect(isSafeAttachmentPath(path as string)).toBe(safe),
  );

  it.each(rules.cases.contents)("$mime from $hex: $matches", (row) =>
    expect(contentMatchesMime(bytes(row.hex), row.mime)).toBe(row.matches),
  );

  it("keeps stored names to ASCII and never two dots in a row", () => {
    expect(sanitizeAttachmentName("Karte für a...b.png")).toBe(
      "Karte_f_r_a._.b.png",
    );
  });
});
