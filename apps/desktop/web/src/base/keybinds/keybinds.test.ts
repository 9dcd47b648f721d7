// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { memoryStore } from "../env";
import { chord, chordText, parseChord } from "./chord";
import {
  KEYBINDS_KEY,
  Keybinds,
  exportKeybinds,
  importKeybinds,
  isTypingTarget,
  keybindConflicts,
} from "./keybinds";

const key = (
  k: string,
  mods: { ctrl?: boolean; shift?: boolean; alt?: boolean } = {},
) => ({
  key: k,
  ctrlKey: mods.ctrl ?? false,
  metaKey: false,
  shiftKey: mods.shift ?? false,
  altKey: mods.alt ?? false,
});

describe("chords", () => {
  it.each([
    ["Ctrl+Shift+K", chord("k", { mod: true, shift: true }), "Ctrl+Shift+K"],
    [
      "cmd + option + space",
      chord(" ", { mod: true, alt: true }),
      "Ctrl+Alt+Space",
    ],
    ["Alt+ArrowLeft", chord("ArrowLeft", { alt: true }), "Alt+ArrowLeft"],
    ["`", chord("`"), "`"],
    ["Ctrl+", null, null],
    ["Shift", null, null],
  ])("%s", (text, parsed, shown) => {
    expect(parseChord(text)).toEqual(parsed);
    if (parsed) expect(chordText(parsed)).toBe(shown);
  });

  it("shows Cmd on a Mac", () => {
    expect(chordText(chord("k", { mod: true }), true)).toBe("Cmd+K");
  });
});

describe("keybind table", () => {
  it("refuses plain L for the guarded leave-voice and accepts Ctrl+L", () => {
    const kb = new Keybinds(memoryStore());
    expect(kb.set("leave-voice", chord("l"))).toBe(false);
    expect(kb.binding("leave-voice")).toBeNull();
    expect(kb.set("leave-voice", chord("l", { mod: true }))).toBe(true);
    expect(kb.resolve(key("L", { ctrl: true }), ["voice"])?.id).toBe(
      "leave-voice",
    );
  });

  it("drops the override (and the stored key) when a chord goes back to its default", () => {
    const store = memoryStore();
    const kb = new Keybinds(store);
    kb.set("command-palette", chord("p", { mod: true }));
    expect(JSON.parse(store.get(KEYBINDS_KEY)!)).toEqual({
      "command-palette": chord("p", { mod: true }),
    });
    kb.set("command-palette", parseChord("Ctrl+K"));
    expect(kb.current()).toEqual({});
    expect(store.get(KEYBINDS_KEY)).toBeNull();
  });

  it("keeps fixed actions as they are and reloads overrides from storage", () => {
    const store = memoryStore();
    const kb = new Keybinds(store);
    expect(kb.set("close-overlay", chord("q"))).toBe(false);
    kb.set("next-channel", null);
    expect(new Keybinds(store).binding("next-channel")).toBeNull();
    expect(
      new Keybinds(memoryStore({ [KEYBINDS_KEY]: "{oops" })).current(),
    ).toEqual({});
  });

  it("reports a Ctrl+J clash between a global and a voice action on both sides", () => {
    const kb = new Keybinds(memoryStore());
    kb.set("toggle-mute", chord("j", { mod: true }));
    const ids = (id: string) =>
      keybindConflicts(id, kb.binding(id)!, kb.current()).map((a) => a.id);
    expect(ids("toggle-mute")).toEqual(["next-channel"]);
    expect(ids("next-channel")).toEqual(["toggle-mute"]);
    // Two scopes that are never active together do not clash.
    kb.set("toggle-deafen", chord("z", { mod: true }));
    expect(ids("toggle-deafen")).toEqual([]);
  });

  it("resolves the active scopes before global, aliases included", () => {
    const kb = new Keybinds(memoryStore());
    expect(kb.resolve(key("Escape"), ["tactical"])?.id).toBe(
      "tactical-zone-deselect",
    );
    expect(kb.resolve(key("Escape"), [])?.id).toBe("close-overlay");
    expect(kb.resolve(key("ArrowDown"), ["tactical"])?.id).toBe(
      "tactical-zone-shape-next",
    );
    expect(kb.resolve(key("K", { ctrl: true, shift: true }), [])?.id).toBe(
      "prev-channel",
    );
    expect(kb.resolve(key("k", { ctrl: true, alt: true }), [])).toBeNull();
  });
});

describe("import and export", () => {
  it("keeps only nav-back from the import example", () => {
    const text = JSON.stringify({
      version: 1,
      keybinds: {
        "nav-back": "Alt+B",
        "close-overlay": "Ctrl+Q",
        "no-such-action": "Ctrl+Y",
        "leave-voice": "L",
        "command-palette": "Ctrl+K",
        "focus-search": "Ctrl+",
      },
    });
    expect(importKeybinds(text)).toEqual({
      "nav-back": chord("b", { alt: true }),
    });
  });

  it("accepts the bare map and the export round-trip, refuses text that is not JSON", () => {
    const overrides = {
      "next-channel": null,
      tactical: chord("t", { alt: true }),
    };
    expect(importKeybinds(exportKeybinds(overrides))).toEqual(overrides);
    expect(importKeybinds('{"next-channel": null}')).toEqual({
      "next-channel": null,
    });
    expect(importKeybinds("nope")).toBeNull();
    expect(exportKeybinds(overrides)).toBe(
      '{\n  "version": 1,\n  "keybinds": {\n    "next-channel": null,\n    "tactical": "Alt+T"\n  }\n}',
    );
  });
});

describe("typing targets", () => {
  it.each([
    ["<input>", true],
    ["<textarea></textarea>", true],
    ['<div contenteditable="true"></div>', true],
    ['<div role="listbox"><span id="t"></span></div>', true],
    ["<button></button>", false],
  ])("%s", (html, typing) => {
    const host = document.createElement("div");
    host.innerHTML = html;
    document.body.append(host);
    const target = host.querySelector("#t") ?? host.firstElementChild;
    expect(isTypingTarget(target)).toBe(typing);
    host.remove();
  });
});
