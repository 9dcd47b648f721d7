import { useEffect, useRef } from "react";
import type { ScreenShareView } from "../../base/voice/room";
import { useI18n } from "../context";
import { Button } from "../kit/basics";
import { Select } from "../kit/Select";
import type { VoicePort } from "./port";

const ERROR_KEYS: Record<string, string> = {
  permission: "voice.error.permission",
  connection: "voice.error.connection",
  microphone: "voice.error.microphone",
  unconfigured: "voice.error.unconfigured",
  unavailable: "voice.error.unavailable",
  missing: "voice.error.missingParts",
};

/** A preferred device that is gone is not in use: the system default is. */
const shownDevice = (devices: { deviceId: string }[], preferred: string) =>
  devices.some((d) => d.deviceId === preferred) ? preferred : "";

/** The voice strip above a channel's messages: who is in the call, and the controls. */
export function VoiceStrip({
  voice,
  channelId,
}: {
  voice: VoicePort;
  channelId: string;
}) {
  const { t } = useI18n();
  const v = voice.view;
  const participants = voice.participants(channelId);
  const listed = participants.some((p) => p.userId === voice.selfId);
  const here = v.mediaChannel === channelId;
  const inCall = listed || here;
  const count = participants.length;

  if (count === 0 && !inCall)
    return (
      <section
        className="cv-voice-strip"
        aria-label={t("voice.strip.region")}
        data-testid="voice-strip"
        data-state="empty"
      >
        <span className="cv-emoji" aria-hidden="true">
          🔊
        </span>
        <strong>{t("voice.strip.voice")}</strong>
        <span className="cv-muted">{t("voice.strip.empty")}</span>
        <Button
          variant="primary"
          testId="voice-join"
          onClick={() => voice.join(channelId)}
        >
          {t("voice.strip.joinVoice")}
        </Button>
        {!voice.available && <UnavailableNote />}
      </section>
    );

  const state = here ? v.mediaState : "idle";
  const title =
    state === "connecting" || (state === "idle" && v.mediaJoining === channelId)
      ? t("voice.strip.connecting")
      : state === "reconnecting"
        ? t("voice.strip.reconnecting")
        : state === "connected"
          ? t("voice.strip.inVoice", { count })
          : state === "error"
            ? t("voice.strip.unavailable")
            : count > 0
              ? t("voice.strip.inVoice", { count })
              : t("voice.strip.voice");
  const chip = !here
    ? null
    : v.micLive
      ? t("voice.chip.onAir")
      : state === "reconnecting"
        ? t("voice.chip.reconnecting")
        : voice.ptt && !voice.muted
          ? t("voice.chip.holdToTalk")
          : t("voice.chip.micOff");
  const error = here ? v.mediaError : null;

  return (
    <section
      className="cv-voice-strip"
      aria-label={t("voice.strip.region")}
      data-testid="voice-strip"
      data-state={state}
    >
      <div className="cv-voice-row">
        <span className="cv-emoji" aria-hidden="true">
          🔊
        </span>
        <strong data-testid="voice-title">{title}</strong>
        <ul className="cv-voice-people" aria-label={title}>
          {participants.map((p) => {
            const name = voice.nameOf(p.userId);
            const speaking = here && v.speakingIds.includes(p.userId);
            const quality = v.quality[p.userId];
            const label = p.muted
              ? t("voice.strip.muted", { name })
              : speaking
                ? t("voice.strip.speaking", { name })
                : name;
            return (
              <li
                key={p.userId}
                className={
                  speaking && !p.muted
                    ? "cv-voice-person cv-voice-speaking"
                    : "cv-voice-person"
                }
                title={label}
                data-testid="voice-participant"
              >
                <span className="cv-voice-avatar" aria-label={label}>
                  {initial(name)}
                </span>
                {/* Named at a glance; the avatar's label says it to a reader. */}
                <span className="cv-voice-name" aria-hidden="true">
                  {name}
                </span>
                {(quality === "excellent" ||
                  quality === "good" ||
                  quality === "poor") && (
                  <span
                    className={`cv-voice-dot cv-voice-dot-${quality === "poor" ? "poor" : "good"}`}
                    aria-hidden="true"
                  />
                )}
                {p.muted && (
                  <span className="cv-emoji" aria-hidden="true">
                    🔇
                  </span>
                )}
                {inCall && p.userId !== voice.selfId && (
                  <input
                    type="range"
                    min={0}
                    max={200}
                    step={5}
                    value={v.participantVolumes[p.userId] ?? 100}
                    aria-label={t("voice.strip.volumeFor", { name })}
                    title={t("voice.strip.volumeValue", {
                      value: v.participantVolumes[p.userId] ?? 100,
                    })}
                    onChange={(e) =>
                      voice.setVolume(p.userId, Number(e.currentTarget.value))
                    }
                  />
                )}
              </li>
            );
          })}
        </ul>
        {chip && (
          <span className="cv-chip" data-testid="voice-chip">
            {chip}
          </span>
        )}
        <div className="cv-voice-buttons">
          {inCall && (
            <>
              <Button testId="voice-mute" onClick={() => voice.toggleMute()}>
                {voice.muted
                  ? t("voice.button.unmute")
                  : voice.ptt
                    ? t("voice.button.ptt")
                    : t("voice.button.mute")}
              </Button>
              <Button
                testId="voice-deafen"
                onClick={() => voice.toggleDeafen()}
              >
                {v.deafened
                  ? t("voice.button.undeafen")
                  : t("voice.button.deafen")}
              </Button>
              <Button
                testId="voice-share"
                disabled={
                  !here || v.mediaState !== "connected" || !voice.displayCapture
                }
                title={t(
                  voice.displayCapture
                    ? "voice.noSystemAudio"
                    : "voice.noScreenShare",
                )}
                onClick={() => voice.share(!v.screenSharing)}
              >
                {v.screenSharing
                  ? t("voice.button.stopShare")
                  : t("voice.button.share")}
              </Button>
            </>
          )}
          {inCall ? (
            <Button
              variant="danger"
              testId="voice-leave"
              onClick={() => voice.leave(channelId)}
            >
              {t("voice.button.leave")}
            </Button>
          ) : (
            <Button
              variant="primary"
              testId="voice-join"
              onClick={() => voice.join(channelId)}
            >
              {t("voice.button.join")}
            </Button>
          )}
        </div>
      </div>
      {here && inCall && voice.available && v.mediaState !== "error" && (
        <div className="cv-voice-row cv-voice-second">
          {v.audioBlocked && (
            <Button
              testId="voice-enable-audio"
              onClick={() => voice.enableAudio()}
            >
              {t("voice.button.enableAudio")}
            </Button>
          )}
          <Select
            label={t("voice.microphone")}
            value={shownDevice(v.inputs, v.selectedInput)}
            onChange={(id) => voice.selectInput(id)}
            data-testid="voice-input"
            options={[
              {
                value: "",
                label:
                  v.inputs.length === 0
                    ? t("voice.defaultMic")
                    : t("voice.devices.systemDefault"),
              },
              ...v.inputs.map((d) => ({ value: d.deviceId, label: d.label })),
            ]}
          />
          <Button
            title={t("voice.noiseTitle")}
            aria-pressed={voice.noiseSuppression}
            onClick={() => voice.toggleNoise()}
            testId="voice-noise"
          >
            {voice.noiseSuppression ? t("voice.noiseOn") : t("voice.noiseOff")}
          </Button>
          <Select
            label={t("voice.speaker")}
            value={shownDevice(v.outputs, v.selectedOutput)}
            disabled={!voice.outputSelection}
            onChange={(id) => voice.selectOutput(id)}
            data-testid="voice-output"
            options={[
              {
                value: "",
                label:
                  v.outputs.length === 0
                    ? t("voice.defaultSpeaker")
                    : t("voice.devices.systemDefault"),
              },
              ...v.outputs.map((d) => ({ value: d.deviceId, label: d.label })),
            ]}
          />
        </div>
      )}
      {here && v.lostDevice && (
        <p className="cv-text-warning" data-testid="voice-lost-device">
          {t("voice.lost", {
            kind: v.lostDevice === "audiooutput" ? "speaker" : "microphone",
          })}
        </p>
      )}
      {error && (
        <div
          className="cv-voice-error"
          role="alert"
          data-testid="voice-error"
          data-kind={error}
        >
          <p title={v.mediaErrorDetail ?? undefined}>
            {t(ERROR_KEYS[error] ?? "voice.error.other")}
          </p>
          {/* The host's own sentence: which packages this system lacks. */}
          {error === "missing" && (
            <p className="cv-muted" data-testid="voice-missing">
              {v.mediaErrorDetail}
            </p>
          )}
          {error !== "unavailable" && error !== "missing" && (
            <Button testId="voice-retry" onClick={() => voice.retry()}>
              {t("voice.button.retry")}
            </Button>
          )}
        </div>
      )}
      {!voice.available && error !== "unavailable" && error !== "missing" && (
        <UnavailableNote />
      )}
      {here && v.screenShares.size > 0 && (
        <div className="cv-voice-shares">
          {[...v.screenShares].map(([identity, share]) => (
            <ShareTile
              key={identity}
              share={share}
              label={t("voice.screenTile", { name: voice.nameOf(identity) })}
            />
          ))}
        </div>
      )}
    </section>
  );
}

function UnavailableNote() {
  const { t } = useI18n();
  return (
    <p className="cv-muted cv-voice-note" data-testid="voice-unavailable">
      {t("voice.unavailableNote")}
    </p>
  );
}

function ShareTile({
  share,
  label,
}: {
  share: ScreenShareView;
  label: string;
}) {
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    share.attach(el);
    return () => share.detach(el);
  }, [share]);
  return (
    <figure className="cv-voice-share">
      <video ref={ref} muted autoPlay playsInline aria-label={label} />
      <figcaption>{label}</figcaption>
    </figure>
  );
}

const initial = (name: string) => (name.trim()[0] ?? "?").toUpperCase();
