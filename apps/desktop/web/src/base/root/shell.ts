/**
 * What the main surface shows around its screens, worked out from the place
 * the user is in and the server's state: the title, the place the sidebar
 * marks, what fills the content area, which channel the server's chat
 * follows, and whether the sidebar is shown, hidden or floating.
 */
import type { NavTarget } from "./history";
import { type Section, sectionLabelKey } from "./sections";

type T = (key: string) => string;

/** Where the user is, as the shell reads it. */
export interface Place {
  section: Section;
  activeChannelId: string | null;
  activeChannelName: string | null;
}

/**
 * The header's title: in a channel the community's name while live, else
 * the local workspace's, else the channel's own; elsewhere the section's.
 */
export function shellTitle(
  place: Place,
  communityName: string | null,
  workspaceName: string | null,
  t: T,
): string {
  if (place.section !== "channel") return t(sectionLabelKey(place.section));
  if (communityName) return communityName;
  return workspaceName ?? place.activeChannelName ?? "";
}

/** The place the sidebar marks. The channel section without a channel (the first-channel prompt) marks none. */
export const currentPlace = (place: Place): NavTarget =>
  place.section === "channel"
    ? { section: "channel", channelId: place.activeChannelId ?? "" }
    : { section: place.section };

/** What a screen needs to be drawn: the server live (the default), a connection in any state, or nothing. */
export interface Needs {
  section: string;
  needs?: "live" | "connection" | "nothing";
}

/** The first screen of the section that what there is of the server can draw. */
export function screenFor<S extends Needs>(
  screens: readonly S[],
  section: Section,
  server: { connected: boolean; live: boolean },
): S | undefined {
  return screens.find(
    (x) =>
      x.section === section &&
      (x.needs === "nothing" ||
        (x.needs === "connection" ? server.connected : server.live)),
  );
}

export type ContentKind =
  | "settings"
  | "chat"
  /** The channel section with no channel open: pick one, or make the first. */
  | "pickChannel"
  | "screen"
  /** A damaged workspace file stops every local command: the start screen says so. */
  | "workspaceError"
  /** A section without its view here yet, or one that needs the server. */
  | "server";

/** What fills the content area. */
export function contentKind(
  place: Place,
  has: { screen: boolean; workspaceError: boolean; live: boolean },
): ContentKind {
  if (place.section === "settings") return "settings";
  if (place.section === "channel")
    return place.activeChannelId !== null ? "chat" : "pickChannel";
  if (has.screen) return "screen";
  if (place.section === "dock" && has.workspaceError && !has.live)
    return "workspaceError";
  return "server";
}

/**
 * The channel the server's chat has open, or null for none: only a channel
 * on screen, and only one the server lists. A local channel still open as
 * the session comes up is never opened there: the server would be asked to
 * mark an id it has never seen as read.
 */
export function serverChatChannel(
  place: Place,
  serverChannels: readonly { id: string }[] | null,
): string | null {
  const id = place.activeChannelId;
  if (place.section !== "channel" || id === null || !serverChannels)
    return null;
  return serverChannels.some((c) => c.id === id) ? id : null;
}

/**
 * The sidebar's frame. In a narrow window it starts hidden and floats over
 * the content when shown; each change of width starts it again that way.
 */
export interface SidebarFrame {
  narrow: boolean;
  hidden: boolean;
}

export type SidebarEvent =
  | { kind: "width"; narrow: boolean }
  | { kind: "hide" }
  | { kind: "show" }
  /** A place was chosen in the sidebar: a floating one is put away. */
  | { kind: "chosen" };

export const startSidebar = (narrow: boolean): SidebarFrame => ({
  narrow,
  hidden: narrow,
});

export function sidebarFrame(
  frame: SidebarFrame,
  event: SidebarEvent,
): SidebarFrame {
  switch (event.kind) {
    case "width":
      return event.narrow === frame.narrow ? frame : startSidebar(event.narrow);
    case "hide":
      return frame.hidden ? frame : { ...frame, hidden: true };
    case "show":
      return frame.hidden ? { ...frame, hidden: false } : frame;
    case "chosen":
      return frame.narrow && !frame.hidden ? { ...frame, hidden: true } : frame;
  }
}

/** Shown over the content, with a scrim behind it. */
export const floats = (f: SidebarFrame): boolean => f.narrow && !f.hidden;

/** The collapsed strip stands in for the sidebar when it is hidden, and in every narrow window. */
export const stripShown = (f: SidebarFrame): boolean => f.hidden || f.narrow;
