import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { VoiceView } from "../../base/voice/session";
import { seriousViolations } from "../../test/axe";
import { renderWithServices } from "../../test/render";
import { VoiceLinkBar, VoiceNoticeBar } from "./VoiceBars";
import { VoiceStrip } from "./VoiceStrip";
import type { VoicePort } from "./port";

const VIEW: VoiceView = {
  mediaState: "idle",
  mediaChannel: null,
  mediaJoining: null,
  speakingIds: [],
  micLive: false,
  deafened: false,
  audioBlocked: false,
  screenSharing: false,
  screenShares: new Map(),
  screenShareEnded: null,
  mediaError: null,
  mediaErrorDetail: null,
  quality: {},
  inputs: [],
  outputs: [],
  selectedInput: "",
  selectedOutput: "",
  participantVolumes: {},
  diagnostics: null,
  lostDevice: null,
  devicesLabeled: false,
  joinMuted: false,
  notice: null,
};

function port(
  patch: Partial<VoicePort> = {},
  view: Partial<VoiceView> = {},
  people = [{ userId: "me" }, { userId: "bo", muted: true }],
): VoicePort {
  const noop = vi.fn();
  return {
    view: { ...VIEW, ...view },
    link: { lostFor: null, resyncing: false, muted: false },
    available: true,
    ptt: false,
    muted: false,
    transmitting: false,
    noiseSuppression: true,
    outputSelection: true,
    displayCapture: true,
    selfId: "me",
    nameOf: (id) => ({ me: "Ada", bo: "Bo" })[id] ?? id,
    channelName: (id) => ({ c1: "bridge", c2: "hangar" })[id] ?? null,
    participants: () => people,
    join: noop,
    leave: noop,
    toggleMute: noop,
    toggleDeafen: noop,
    share: noop,
    retry: noop,
    enableAudio: noop,
    setVolume: noop,
    selectInput: noop,
    selectOutput: noop,
    toggleNoise: noop,
    dismissNotice: noop,
    linkMute: noop,
    linkLeave: noop,
    ...patch,
  };
}

describe("the voice strip", () => {
  it("offers to join an empty call", () => {
    const p = port({}, {}, []);
    renderWithServices(<VoiceStrip voice={p} channelId="c1" />);
    expect(screen.getByTestId("voice-strip").textContent).toContain(
      "— no one here yet",
    );
    fireEvent.click(screen.getByText("Join voice"));
    expect(p.join).toHaveBeenCalledWith("c1");
  });

  it.each([
    [
      {},
      { mediaChannel: "c1", mediaState: "connected", micLive: true },
      "In voice · 2",
      "● On air",
      "🎤 Mute",
    ],
    [
      { ptt: true },
      { mediaChannel: "c1", mediaState: "connected" },
      "In voice · 2",
      "○ Hold to talk",
      "🎤 PTT",
    ],
    [
      { muted: true, ptt: true },
      { mediaChannel: "c1", mediaState: "connected" },
      "In voice · 2",
      "○ Mic off",
      "🔇 Unmute",
    ],
    [
      {},
      { mediaChannel: "c1", mediaState: "reconnecting" },
      "Reconnecting…",
      "◌ Reconnecting",
      "🎤 Mute",
    ],
    [
      {},
      { mediaChannel: "c1", mediaJoining: "c1" },
      "Connecting…",
      "○ Mic off",
      "🎤 Mute",
    ],
    [
      {},
      { mediaChannel: "c1", mediaState: "error", mediaError: "connection" },
      "Voice unavailable",
      "○ Mic off",
      "🎤 Mute",
    ],
  ] as [Partial<VoicePort>, Partial<VoiceView>, string, string, string][])(
    "shows the title, chip and mute button of each state",
    (patch, view, title, chip, mute) => {
      renderWithServices(
        <VoiceStrip voice={port(patch, view)} channelId="c1" />,
      );
      expect(screen.getByTestId("voice-title").textContent).toBe(title);
      expect(screen.getByTestId("voice-chip").textContent).toBe(chip);
      expect(screen.getByTestId("voice-mute").textContent).toBe(mute);
    },
  );

  it("names errors with a retry, marks muted people and gives others a volume", () => {
    const p = port(
      {},
      { mediaChannel: "c1", mediaState: "error", mediaError: "unconfigured" },
    );
    renderWithServices(<VoiceStrip voice={p} channelId="c1" />);
    expect(screen.getByRole("alert").textContent).toContain(
      "Voice isn't set up on this server. The server's host can enable it from Corvalen Host.",
    );
    fireEvent.click(screen.getByText("Retry"));
    expect(p.retry).toHaveBeenCalled();
    expect(screen.getByTitle("Bo (muted)")).toBeTruthy();
    const slider = screen.getByLabelText("Volume for Bo");
    fireEvent.change(slider, { target: { value: "150" } });
    expect(p.setVolume).toHaveBeenCalledWith("bo", 150);
    expect(screen.queryByLabelText("Volume for Ada")).toBeNull();
  });

  it("has no serious accessibility faults in a call", async () => {
    const { container } = renderWithServices(
      <VoiceStrip
        voice={port(
          {},
          {
            mediaChannel: "c1",
            mediaState: "connected",
            mediaError: "microphone",
            lostDevice: "audioinput",
          },
        )}
        channelId="c1"
      />,
    );
    expect(await seriousViolations(container)).toEqual([]);
  });

  it("says plainly when this runtime cannot carry calls", () => {
    renderWithServices(
      <VoiceStrip voice={port({ available: false }, {}, [])} channelId="c1" />,
    );
    expect(screen.getByTestId("voice-unavailable").textContent).toContain(
      "no WebRTC",
    );
  });
});

describe("the link bar and notices", () => {
  it("keeps mute and leave while the link is lost", () => {
    const p = port(
      { link: { lostFor: "c1", resyncing: false, muted: true } },
      { mediaChannel: "c1", mediaState: "connected" },
    );
    renderWithServices(<VoiceLinkBar voice={p} />);
    expect(screen.getByTestId("voice-link-bar").textContent).toContain(
      "The app lost its connection to the server. Your voice connection in #bridge is still open — you can mute or leave here.",
    );
    expect(screen.getByText("○ Muted")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Unmute microphone"));
    expect(p.linkMute).toHaveBeenCalledWith(false);
  });

  it.each([
    [
      { kind: "ended", channelId: "c1", current: null },
      null,
      "Voice ended in #bridge: the server no longer lists you in that call.",
    ],
    [
      { kind: "refused", channelId: "c2", current: "c1" },
      "c1",
      "The server refused to move you to the call in #hangar. You are still in the call in #bridge.",
    ],
    [
      { kind: "refused", channelId: "c2", current: null },
      null,
      "The server refused to let you join the call in #hangar.",
    ],
  ] as const)("notice %j", (notice, mediaChannel, text) => {
    renderWithServices(
      <VoiceNoticeBar
        voice={port({}, { notice: { ...notice }, mediaChannel })}
      />,
    );
    expect(screen.getByTestId("voice-notice").textContent).toContain(text);
    expect(!!screen.queryByTestId("voice-notice-leave")).toBe(
      mediaChannel !== null,
    );
  });
});
