import { useState } from "react";
import type { Settings } from "../../base/settings/record";
import type { SpeechVoice } from "../../base/notify/spoken";
import { useI18n } from "../context";
import { Select } from "../kit/Select";

const SOUNDS = [
  "mention",
  "critical",
  "notification",
  "join",
  "leave",
  "mute",
  "unmute",
  "ptt-off",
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
  const { t } = useI18n();
  const [answers, setAnswers] = useState<Record<string, string>>({});
  const muted = !settings.soundEffects;
  const answer = (key: string, text: string) =>
    setAnswers((a) => ({ ...a, [key]: text }));

  const preview = (key: VolumeKey) => {
    if (key === "speechVolume") {
      if (muted) return answer(key, t("sounds.silent.muted"));
      if (settings.speechVolume === 0)
        return answer(key, t("sounds.silent.speechZero"));
      return answer(key, readSample?.() ?? "");
    }
    if (muted) return answer(key, t("sounds.silent.mutedPreview"));
    if (settings[key] === 0) return answer(key, t("sounds.silent.zero"));
    if (micLive()) return answer(key, t("sounds.micLive"));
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
            aria-label={t("sounds.previewOf", { label })}
            onClick={() => preview(key)}
          >
            {t("sounds.preview")}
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
        <span>{t("sounds.muteAll")}</span>
      </label>
      <p className="cv-muted">{t("sounds.muteAllNote")}</p>
      <h3 className="gu-hud-label">{t("sounds.volumes")}</h3>
      {volume("notificationVolume", t("sounds.volume.notifications"))}
      {volume("effectsVolume", t("sounds.volume.effects"))}
      {volume("speechVolume", t("sounds.volume.speech"))}
      <details>
        <summary>{t("sounds.individual")}</summary>
        {SOUNDS.map((name) => (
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
            <span>{t(`sounds.${name}`)}</span>
          </label>
        ))}
        <p className="cv-muted">{t("sounds.individualNote")}</p>
      </details>
      <h3 className="gu-hud-label">{t("sounds.spoken")}</h3>
      <label className="cv-toggle">
        <input
          type="checkbox"
          checked={settings.orderSpeech}
          onChange={(e) => onPatch({ orderSpeech: e.target.checked })}
        />
        <span>{t("sounds.readAloud")}</span>
      </label>
      {voices.length === 0 ? (
        <p className="cv-muted" data-testid="no-voice">
          {t("sounds.noVoice")}
        </p>
      ) : (
        <>
          <label className="cv-field-inline">
            <span>{t("sounds.voice")}</span>
            <Select
              className="gu-input"
              value={settings.speechVoice}
              onChange={(v) => onPatch({ speechVoice: v })}
            >
              <option value="">{t("sounds.systemVoice")}</option>
              {voices.map((v) => (
                <option key={v.uri} value={v.uri}>
                  {v.name} ({v.lang})
                </option>
              ))}
            </Select>
          </label>
          <label className="cv-field-inline">
            <span>{t("sounds.rate")}</span>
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
              {t("sounds.previewVoice")}
            </button>
            <button
              type="button"
              className="cv-button cv-button-secondary"
              onClick={() => stopReading?.()}
            >
              {t("sounds.stop")}
            </button>
          </div>
        </>
      )}
    </div>
  );
}
