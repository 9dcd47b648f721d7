// The sounds panel over the hub: a preview asks the user's voice whether the
// microphone is live, and the voice choice follows the platform's voices.
import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CATALOGUES } from "../../base/i18n/catalogues";
import { Translator } from "../../base/i18n/translator";
import { normalizePageSettings } from "../../base/settings/normalize";
import { manualClock } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { HubSoundsPanel } from "./HubSoundsPanel";
import { NotifyHub } from "./hub";

function fakeSynth() {
  const listeners = new Set<() => void>();
  let voices: { voiceURI: string; name: string; lang: string }[] = [];
  return {
    getVoices: () => voices.map((v) => ({ ...v, localService: true })),
    addEventListener: (_: string, l: () => void) => void listeners.add(l),
    removeEventListener: (_: string, l: () => void) => void listeners.delete(l),
    speak: vi.fn(),
    cancel: vi.fn(),
    arrive(name: string) {
      voices = [...voices, { voiceURI: name, name, lang: "en-GB" }];
      listeners.forEach((l) => l());
    },
  };
}

afterEach(() => vi.unstubAllGlobals());

describe("the sounds panel over the hub", () => {
  it("does not preview over a live microphone, and lists voices that load late", async () => {
    const synth = fakeSynth();
    vi.stubGlobal("speechSynthesis", synth);
    vi.stubGlobal("SpeechSynthesisUtterance", class {});
    const clock = manualClock(Date.UTC(2026, 11, 13, 12));
    const settings = normalizePageSettings({});
    const hub = new NotifyHub({
      clock,
      translator: new Translator(CATALOGUES, {
        systemLanguages: () => ["en"],
        now: clock.now,
      }),
      notifications: null,
      settings,
      streamer: () => false,
      focused: () => true,
      speech: null,
    });
    hub.followVoice({
      notificationSound: () => {},
      micLive: () => true,
      inVoice: () => true,
      onTransmitStart: () => () => {},
    });
    renderWithServices(
      <HubSoundsPanel hub={hub} settings={settings} onPatch={() => {}} />,
    );
    expect(screen.getByTestId("no-voice")).toBeTruthy();
    act(() => synth.arrive("Moira"));
    expect(screen.queryByTestId("no-voice")).toBeNull();

    await userEvent
      .setup()
      .click(screen.getByRole("button", { name: "Preview Notifications" }));
    expect(screen.getByRole("status").textContent).toBe(
      "Not played: your microphone is live, and app sounds never play over your speech.",
    );
  });
});
