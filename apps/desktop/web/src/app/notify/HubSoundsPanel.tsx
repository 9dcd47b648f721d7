import { useEffect, useState } from "react";
import type { SpokenOrder } from "../../base/notify/spoken";
import type { Settings } from "../../base/settings/record";
import { SoundPlayer } from "../../base/voice/sounds";
import { webSpeechEngine } from "../../platform/speech";
import { toneContexts } from "../../platform/voice/media";
import { useI18n, useServices } from "../../ui/context";
import { SoundsPanel } from "../../ui/notify/SoundsPanel";
import type { NotifyHub } from "./hub";

const SAMPLE: SpokenOrder = {
  id: "sample",
  revision: 1,
  text: "Hold at waypoint two until the escort clears the ravine.",
  priority: "normal",
  status: "issued",
  issuerId: "",
  receipts: [],
};

/** The "Sounds" settings panel over the hub's voices and previews. */
export function HubSoundsPanel({
  hub,
  settings,
  onPatch,
}: {
  hub: NotifyHub;
  settings: Settings;
  onPatch(patch: Partial<Settings>): void;
}) {
  const [engine] = useState(() =>
    webSpeechEngine(globalThis.window?.speechSynthesis),
  );
  // The voices list is read again whenever the engine reports a change.
  const [voices, setVoices] = useState(() => engine?.voices() ?? []);
  useEffect(
    () => engine?.onVoicesChanged?.(() => setVoices(engine.voices())),
    [engine],
  );
  const { env } = useServices();
  const { t } = useI18n();
  const [player] = useState(() =>
    typeof window === "undefined"
      ? null
      : new SoundPlayer(toneContexts(window), env.clock),
  );
  return (
    <SoundsPanel
      settings={settings}
      onPatch={onPatch}
      voices={voices}
      micLive={() => hub.micLive()}
      playCue={(cue) => player?.play(cue)}
      readSample={() => {
        const refused = hub.spoken.readNow(SAMPLE, "your commander", {
          masterMuted: !settings.soundEffects,
        });
        return refused && t(`spoken.refused.${refused}`);
      }}
      stopReading={() => hub.spoken.stop()}
    />
  );
}
