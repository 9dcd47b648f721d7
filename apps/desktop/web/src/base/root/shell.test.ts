import { describe, expect, it } from "vitest";
import {
  type Place,
  type SidebarEvent,
  contentKind,
  currentPlace,
  screenFor,
  serverChatChannel,
  shellTitle,
  sidebarFrame,
  startSidebar,
  stripShown,
  floats,
} from "./shell";

const place = (section: Place["section"], id: string | null = null): Place => ({
  section,
  activeChannelId: id,
  activeChannelName: id ? "named" : null,
});
const t = (key: string) => `<${key}>`;

describe("what the shell shows", () => {
  it.each([
    ["settings", null, {}, "settings"],
    ["channel", "c1", {}, "chat"],
    ["channel", null, { screen: true }, "pickChannel"],
    ["operations", null, { screen: true }, "screen"],
    ["operations", null, {}, "server"],
    // A damaged workspace shows on the start screen only while local.
    ["dock", null, { workspaceError: true }, "workspaceError"],
    ["dock", null, { workspaceError: true, live: true }, "server"],
    ["dock", null, { workspaceError: true, screen: true }, "screen"],
  ] as const)("%s (channel %s, %o) shows %s", (section, id, has, kind) => {
    expect(
      contentKind(place(section, id), {
        screen: false,
        workspaceError: false,
        live: false,
        ...has,
      }),
    ).toBe(kind);
  });

  it("picks the first screen of the section the server's state can draw", () => {
    const screens = [
      { section: "dock", needs: "live", name: "live" },
      { section: "dock", needs: "connection", name: "connected" },
      { section: "dock", needs: "nothing", name: "always" },
      { section: "calendar", name: "default" },
    ] as const;
    const at = (section: Place["section"], connected: boolean, live: boolean) =>
      screenFor(screens, section, { connected, live })?.name;
    expect(at("dock", true, true)).toBe("live");
    expect(at("dock", true, false)).toBe("connected");
    expect(at("dock", false, false)).toBe("always");
    // Without `needs` a screen waits for the server to be live.
    expect(at("calendar", true, false)).toBeUndefined();
    expect(at("calendar", true, true)).toBe("default");
  });

  it("titles a channel by the community, else the workspace, else the channel", () => {
    expect(shellTitle(place("channel", "c1"), "Guild", "Home", t)).toBe(
      "Guild",
    );
    expect(shellTitle(place("channel", "c1"), null, "Home", t)).toBe("Home");
    // A workspace without a name still stands for the title.
    expect(shellTitle(place("channel", "c1"), null, "", t)).toBe("");
    expect(shellTitle(place("channel", "c1"), null, null, t)).toBe("named");
    expect(shellTitle(place("calendar"), "Guild", "Home", t)).toBe(
      "<nav.calendar>",
    );
    expect(currentPlace(place("channel"))).toEqual({
      section: "channel",
      channelId: "",
    });
  });

  it("opens on the server only a channel on screen that the server lists", () => {
    const listed = [{ id: "s1" }];
    expect(serverChatChannel(place("channel", "s1"), listed)).toBe("s1");
    expect(serverChatChannel(place("channel", "local"), listed)).toBeNull();
    expect(serverChatChannel(place("channel"), listed)).toBeNull();
    expect(serverChatChannel(place("calendar", "s1"), listed)).toBeNull();
    expect(serverChatChannel(place("channel", "s1"), null)).toBeNull();
  });
});

describe("the sidebar's frame", () => {
  const run = (narrow: boolean, ...events: SidebarEvent[]) =>
    events.reduce(sidebarFrame, startSidebar(narrow));

  it("starts hidden in a narrow window, floats when shown and goes at a choice", () => {
    const narrow = run(true);
    expect([narrow.hidden, floats(narrow), stripShown(narrow)]).toEqual([
      true,
      false,
      true,
    ]);
    const shown = run(true, { kind: "show" });
    expect([floats(shown), stripShown(shown)]).toEqual([true, true]);
    expect(run(true, { kind: "show" }, { kind: "chosen" }).hidden).toBe(true);
  });

  it("stays where it is at a choice in a wide window, and hides only when asked", () => {
    const wide = run(false, { kind: "chosen" });
    expect([wide.hidden, floats(wide), stripShown(wide)]).toEqual([
      false,
      false,
      false,
    ]);
    expect(stripShown(run(false, { kind: "hide" }))).toBe(true);
  });

  it("starts again at each change of width, not at the same width", () => {
    expect(
      run(false, { kind: "hide" }, { kind: "width", narrow: false }).hidden,
    ).toBe(true);
    expect(
      run(false, { kind: "hide" }, { kind: "width", narrow: true }),
    ).toEqual(startSidebar(true));
    expect(
      run(true, { kind: "show" }, { kind: "width", narrow: false }),
    ).toEqual(startSidebar(false));
  });
});
