import { useState } from "react";
import type { Settings } from "../../base/settings/record";
import type { SpeechVoice } from "../../base/notify/spoken";

const SOUNDS: [string, string][] = [
  ["mention", "Mentions of you"],
  ["critical", "Critical alerts"],
  ["notification", "Other notifications"],
  ["join", "Joining a call"],
  ["leave", "Leaving a call"],
  ["mute", "Muting"],
  ["unmute", "Unmuting"],
  ["ptt-off", "Push-to-talk release"],
];

type VolumeKey = "notificationVolume" | "effectsVolume" | "speechVolume";

/** App sounds: the master mute, volumes with previews, single sounds and spoken orders. */
export function SoundsPanel({
  settings,
  onPatch,
  voices,
  micLive = () => false,
  playCue,
  readSample,
  stopReading,
}: {
  settings: Settings;
  onPatch(patch: Partial<Settings>): void;
  /** Local voices; empty when none is installed. */
  voices: SpeechVoice[];
  micLive?(): boolean;
  playCue?(cue: "mention" | "join"): void;
  /** Reads the sample order now; answers why not, or null. */
  readSample?(): string | null;
  stopReading?(): void;
}) {
  const [answers, setAnswers] = useState<Record<string, string>>({});
  const muted = !settings.soundEffects;
  const answer = (key: string, text: string) =>
    setAnswers((a) => ({ ...a, [key]: text }));

  const preview = (key: VolumeKey) => {
    if (key === "speechVolume") {
      if (muted) return answer(key, "Silent: app sounds are muted.");
      if (settings.speechVolume === 0)
        return answer(key, "Silent: the spoken-orders volume is at 0 %.");
      return answer(key, readSample?.() ?? "");
    }
    if (muted)
      return answer(
        key,
        "Silent: app sounds are muted. Turn off “Mute all app sounds” to hear previews.",
      );
    if (settings[key] === 0)
      return answer(key, "Silent: this volume is at 0 %.");
    if (micLive())
      return answer(
        key,
        "Not played: your microphone is live, and app sounds never play over your speech.",
      );
    playCue?.(key === "notificationVolume" ? "mention" : "join");
    answer(key, "");
  };

  const volume = (key: VolumeKey, label: string) => (
    <div className="cv-setting" key={key}>
      <div className="cv-setting-head">
        <label className="cv-setting-label" htmlFor={`cv-${key}`}>
          {label}
        </label>
        <div className="cv-row">
          <input
            id={`cv-${key}`}
            type="range"
            min={0}
            max={100}
            step={5}
            value={settings[key]}
            onChange={(e) => onPatch({ [key]: Number(e.target.value) })}
          />
          <span>{settings[key]} %</span>
          <button
            type="button"
            className="cv-button cv-button-secondary"
            aria-label={`Preview ${label}`}
            onClick={() => preview(key)}
          >
            Preview
          </button>
        </div>
      </div>
      {answers[key] && (
        <p className="cv-muted" role="status">
          {answers[key]}
        </p>
      )}
    </div>
  );

  return (
    <div className="cv-sounds" data-testid="sounds-panel">
      <label className="cv-toggle">
        <input
          type="checkbox"
          checked={muted}
          onChange={(e) => onPatch({ soundEffects: !e.target.checked })}
          data-testid="sounds-mute-all"
        />
        <span>Mute all app sounds</span>
      </label>
      <p className="cv-muted">
        Stops notification sounds, call and interface effects and spoken orders
        at once, including anything waiting to play. Your call audio — the
        people you hear in a call — is separate: use Deafen for that.
      </p>
      <h3 className="gu-hud-label">Volumes</h3>
      {volume("notificationVolume", "Notifications")}
      {volume("effectsVolume", "Call and interface effects")}
      {volume("speechVolume", "Spoken orders")}
      <details>
        <summary>Advanced: individual sounds</summary>
        {SOUNDS.map(([name, label]) => (
          <label className="cv-toggle" key={name}>
            <input
              type="checkbox"
              checked={!settings.disabledSounds.includes(name)}
              onChange={(e) =>
                onPatch({
                  disabledSounds: e.target.checked
                    ? settings.disabledSounds.filter((n) => n !== name)
                    : [...settings.disabledSounds, name],
                })
              }
            />
            <span>{label}</span>
          </label>
        ))}
        <p className="cv-muted">
          Turning a sound on never makes it play over your own speech: while you
          talk, notification sounds still wait or stay visual-only, as before.
        </p>
      </details>
      <h3 className="gu-hud-label">Spoken orders</h3>
      <label className="cv-toggle">
        <input
          type="checkbox"
          checked={settings.orderSpeech}
          onChange={(e) => onPatch({ orderSpeech: e.target.checked })}
        />
        <span>Read orders aloud automatically</span>
      </label>
      {voices.length === 0 ? (
        <p className="cv-muted" data-testid="no-voice">
          No local voice is installed on this computer, so orders cannot be read
          aloud. Written orders are unaffected.
        </p>
      ) : (
        <>
          <label className="cv-field-inline">
            <span>Voice</span>
            <select
              className="gu-input"
              value={settings.speechVoice}
              onChange={(e) => onPatch({ speechVoice: e.target.value })}
            >
              <option value="">System default (local)</option>
              {voices.map((v) => (
                <option key={v.uri} value={v.uri}>
                  {v.name} ({v.lang})
                </option>
              ))}
            </select>
          </label>
          <label className="cv-field-inline">
            <span>Rate</span>
            <input
              type="range"
              min={50}
              max={200}
              step={10}
              value={settings.speechRate}
              onChange={(e) => onPatch({ speechRate: Number(e.target.value) })}
            />
            <span>{settings.speechRate} %</span>
          </label>
          <div className="cv-row">
            <button
              type="button"
              className="cv-button cv-button-secondary"
              onClick={() => preview("speechVolume")}
            >
              Preview voice
            </button>
            <button
              type="button"
              className="cv-button cv-button-secondary"
              onClick={() => stopReading?.()}
            >
              Stop
            </button>
          </div>
        </>
      )}
    </div>
  );
}
