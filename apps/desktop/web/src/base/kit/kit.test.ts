import { describe, expect, it } from "vitest";
import {
  cardInitials,
  gameInitials,
  idHash,
  firstHexColour,
  initials,
  nameColour,
  memberShown,
  shownName,
} from "./identity";
import { placePopover, placeSelectMenu } from "./placement";
import {
  channelNameProblems,
  hasCapability,
  messageBodyProblems,
  sizeText,
} from "./rules";
import {
  type SelectOption,
  filterOptions,
  openingIndex,
  stepIndex,
  typeAheadIndex,
} from "./select";
import { mask } from "./streamer";

const rect = (top: number, left: number, width = 100, height = 30) => ({
  top,
  left,
  width,
  height,
  bottom: top + height,
  right: left + width,
});

describe("placement", () => {
  const viewport = { width: 800, height: 600 };

  it("puts a popover above by preference, below when it does not fit above", () => {
    expect(
      placePopover(rect(300, 50), { width: 200, height: 100 }, viewport),
    ).toEqual({ side: "above", top: 192, left: 50 });
    expect(
      placePopover(rect(50, 50), { width: 200, height: 100 }, viewport).side,
    ).toBe("below");
  });

  it("keeps the preferred side when neither side fits and holds the popover inside the margins", () => {
    const p = placePopover(
      rect(250, 750),
      { width: 200, height: 400 },
      viewport,
    );
    expect(p).toEqual({ side: "above", top: 8, left: 592 });
  });

  it("opens a select near the bottom of the window above the trigger", () => {
    const menu = placeSelectMenu(rect(540, 10, 120), 288, viewport);
    expect(menu.side).toBe("above");
    expect(menu.maxHeight).toBe(288);
    expect(menu.top).toBe(540 - 4 - 288);
    expect(menu.width).toBe(180);
    expect(menu.left).toBe(10);
  });

  it("opens below when there is room and caps the height to the space", () => {
    const menu = placeSelectMenu(rect(100, 700, 300), 1000, viewport);
    expect(menu).toMatchObject({
      side: "below",
      top: 134,
      maxHeight: 600 - 130 - 12,
      width: 300,
      left: 492,
    });
  });
});

describe("select navigation", () => {
  const opts: SelectOption[] = [
    { value: "a", label: "Alpha" },
    { value: "b", label: "Bravo", unavailable: "not here" },
    { value: "c", label: "Charlie" },
  ];

  it("wraps from the last available option to the first and skips unavailable ones", () => {
    expect(stepIndex(opts, 2, 1)).toBe(0);
    expect(stepIndex(opts, 0, 1)).toBe(2);
    expect(stepIndex(opts, 0, -1)).toBe(2);
  });

  it("has no active option when every option is unavailable", () => {
    const none = opts.map((o) => ({ ...o, unavailable: "no" }));
    expect(openingIndex(none, "a")).toBe(-1);
    expect(stepIndex(none, -1, 1)).toBe(-1);
  });

  it("opens on the selected option, or the first available when it cannot be chosen", () => {
    expect(openingIndex(opts, "c")).toBe(2);
    expect(openingIndex(opts, "b")).toBe(0);
    expect(openingIndex(opts, "zz", true)).toBe(2);
  });

  it.each([
    ["a letter finds the next option starting with it, wrapping", "c", 3, 2],
    ["the same letter again moves on past the active one", "aa", 0, 3],
    ["more letters stay on the option that still matches", "ch", 2, 2],
    ["unavailable options are skipped", "b", 0, -1],
    ["no match finds nothing", "x", 0, -1],
  ])("type-ahead: %s", (_what, typed, from, want) => {
    const list = [...opts, { value: "d", label: "alpha two" }];
    expect(typeAheadIndex(list, typed, from)).toBe(want);
  });

  it("filters on label or value", () => {
    expect(filterOptions(opts, "  CHAR ").map((o) => o.value)).toEqual(["c"]);
    expect(filterOptions(opts, "b").map((o) => o.value)).toEqual(["b"]);
  });
});

describe("identity", () => {
  it.each([
    ["Ada Lovelace", "AL"],
    ["Mary Ann Evans", "ME"],
    ["ops_lead", "LE"],
    ["vex", "VE"],
    ["", "?"],
    ["  ", "?"],
    ["élan vital", "ÉV"],
  ])("initials of %j are %s", (name, want) =>
    expect(initials(name)).toBe(want),
  );

  it.each([
    ["Ada Lovelace", "AL"],
    ["Mary Ann Evans", "ME"],
    ["vex", "V"],
    ["ops_lead", "O"],
    ["  ", "?"],
  ])("the local identity card's initials of %j are %s", (name, want) =>
    expect(cardInitials(name)).toBe(want),
  );

  it("hashes ids the 32-bit way and picks a colour from eight", () => {
    expect(idHash("a")).toBe(97);
    expect(idHash("x".repeat(40))).toBeLessThan(2 ** 32);
    expect(nameColour("a")).toBe("#e08a35");
  });

  it("makes game icon initials from the first two words", () => {
    expect([
      gameInitials("Star Citizen Alpha"),
      gameInitials("Elite"),
      gameInitials(""),
    ]).toEqual(["SC", "EL", "?"]);
  });

  it.each([
    ["Wing\u202eevil", "Wingevil"],
    ["ad\u200bmin", "admin"],
    ["\u2067adm\u00adin\u2069\ufeff", "admin"],
    ["\u200f\u200eops\u2060\u180e", "ops"],
    ["family 👨\u200d👩\u200d👧", "family 👨\u200d👩\u200d👧"],
    ["dark 👨🏽\u200d🚀", "dark 👨🏽\u200d🚀"],
    ["a\u200db", "ab"],
    ["עברית", "עברית"],
  ])("draws the name %j as %j", (name, want) =>
    expect(shownName(name)).toBe(want),
  );

  it.each([
    ["Ada Lovelace", "Ada Lovelace"],
    [null, "Unknown member"],
    [undefined, "Unknown member"],
    ["", "Unknown member"],
    ["\u200b\u202e", "Unknown member"],
    ["  ", "Unknown member"],
  ])("names a member %j as %j, never by an id", (name, want) => {
    expect(memberShown(name, "Unknown member")).toBe(want);
  });

  it("cuts a name no layout needs in full", () => {
    expect(shownName("W".repeat(20_000))).toHaveLength(512);
  });

  it("takes only plain #rrggbb colours from a server", () => {
    expect(
      firstHexColour(
        "url(http://x/a.png)",
        'image-set("http://x/a.png" 1x)',
        "#12345",
        "red",
        5,
        "#12aBef",
      ),
    ).toBe("#12aBef");
    expect(firstHexColour(undefined, "#1234567")).toBeNull();
  });

  it("masks by kind only while streamer mode is on", () => {
    expect(mask("tcp.example", "server", true)).toBe("server hidden");
    expect(mask("hello", "message", true)).toBe("New message");
    expect(mask("x", "other", true)).toBe("hidden");
    expect(mask("Vex", "person", false)).toBe("Vex");
  });
});

describe("shared rules", () => {
  it("checks names, bodies and sign-in", () => {
    expect(channelNameProblems(" ")).toEqual(["name: required"]);
    expect(channelNameProblems("x".repeat(51))).toEqual([
      "name: must be ≤ 50 characters",
    ]);
    expect(messageBodyProblems("😀".repeat(4000))).toEqual([]);
    expect(messageBodyProblems("😀".repeat(4001))).toEqual([
      "body: must be ≤ 4000 characters",
    ]);
  });

  it.each([
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048576, "1.0 MB"],
  ])("size %i reads %s", (bytes, want) => expect(sizeText(bytes)).toBe(want));

  it("counts administrator as every capability", () => {
    expect(hasCapability(["administrator"], "manageOperations")).toBe(true);
    expect(hasCapability(["member"], "manageOperations")).toBe(false);
  });
});
