import type { AudioDevice } from "../../base/voice/devices";
import type { DiagnosticsSample } from "../../base/voice/diagnostics";
import type { MicTestState } from "../../base/voice/micTest";
import { effectiveVideoCodec, voicePreset } from "../../base/voice/presets";
import { useI18n } from "../context";
import { Button } from "../kit/basics";
import { Select } from "../kit/Select";

export interface DevicesPanelProps {
  /** This runtime can carry calls. */
  available: boolean;
  inputs: AudioDevice[];
  outputs: AudioDevice[];
  labeled: boolean;
  input: string;
  output: string;
  outputSelection: boolean;
  inCall: boolean;
  test: MicTestState;
  hear: boolean;
  onInput(deviceId: string): void;
  onOutput(deviceId: string): void;
  onRefresh(): void;
  onTest(on: boolean): void;
  onHear(on: boolean): void;
  onPlayTest(): void;
}

/** Microphone and speaker choice, the microphone test and the speaker test. */
export function VoiceDevicesPanel(p: DevicesPanelProps) {
  const { t } = useI18n();
  const missingInput =
    !!p.input && !p.inputs.some((d) => d.deviceId === p.input);
  const missingOutput =
    !!p.output && !p.outputs.some((d) => d.deviceId === p.output);
  const missing = missingOutput
    ? "speaker"
    : missingInput
      ? "microphone"
      : null;
  const choice = (
    label: string,
    value: string,
    devices: AudioDevice[],
    gone: boolean,
    onChange: (id: string) => void,
    testId: string,
    disabled = false,
  ) => (
    <div className="cv-field">
      <span>{label}</span>
      <Select
        label={label}
        value={value}
        disabled={disabled}
        onChange={onChange}
        data-testid={testId}
        options={[
          { value: "", label: t("voice.devices.systemDefault") },
          ...(gone ? [{ value, label: t("voice.devices.unplugged") }] : []),
          ...devices.map((d) => ({ value: d.deviceId, label: d.label })),
        ]}
      />
    </div>
  );
  const level = Math.round(p.test.level * 100);
  return (
    <div className="cv-voice-panel" data-testid="voice-devices-panel">
      {!p.available && (
        <p className="cv-text-warning" data-testid="voice-unavailable">
          {t("voice.unavailableNote")}
        </p>
      )}
      {!p.labeled && (
        <p className="cv-muted" data-testid="device-names-hint">
          {t("voice.devices.hint")}
        </p>
      )}
      <div className="cv-voice-panel-row">
        {choice(
          t("voice.microphone"),
          p.input,
          p.inputs,
          missingInput,
          p.onInput,
          "voice-settings-input",
        )}
        {choice(
          t("voice.speaker"),
          p.output,
          p.outputs,
          missingOutput,
          p.onOutput,
          "voice-settings-output",
          !p.outputSelection,
        )}
        <Button
          label={t("voice.devices.refresh")}
          title={t("voice.devices.refresh")}
          onClick={p.onRefresh}
          testId="voice-refresh"
        >
          ↻
        </Button>
      </div>
      {!p.outputSelection && (
        <p className="cv-muted" data-testid="settings-note-unavailable">
          {t("voice.devices.noOutputChoice")}
        </p>
      )}
      {missing && (
        <p className="cv-text-warning" data-testid="voice-missing-device">
          {t("voice.devices.missing", { kind: missing })}
        </p>
      )}
      <div className="cv-voice-panel-row">
        <Button testId="voice-test" onClick={() => p.onTest(!p.test.running)}>
          {p.test.running
            ? t("voice.devices.stopTest")
            : t("voice.devices.test")}
        </Button>
        <div
          className={
            p.test.silent
              ? "cv-voice-meter cv-voice-meter-silent"
              : "cv-voice-meter"
          }
          role="meter"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={level}
          aria-label={t("voice.devices.level")}
          data-testid="voice-level"
        >
          <span style={{ width: `${level}%` }} />
        </div>
        <Button testId="voice-play-test" onClick={p.onPlayTest}>
          {t("voice.devices.playTest")}
        </Button>
      </div>
      <label className="cv-check">
        <input
          type="checkbox"
          checked={p.hear}
          onChange={(e) => p.onHear(e.currentTarget.checked)}
        />
        {t("voice.devices.hear")}{" "}
        <span className="cv-muted">{t("voice.devices.hearNote")}</span>
      </label>
      {p.test.running && p.test.silent && (
        <p
          role="alert"
          className="cv-text-warning"
          data-testid="voice-test-silent"
        >
          {t("voice.devices.silent")}
        </p>
      )}
      {p.test.error && (
        <p role="alert" className="cv-error" data-testid="voice-test-error">
          {p.test.error === "permission"
            ? t("voice.devices.blocked")
            : t("voice.devices.none")}
        </p>
      )}
      <p className="cv-muted">
        {t("voice.devices.saved")}
        {p.inCall ? t("voice.devices.savedLive") : ""}
        {t("voice.devices.savedTail")}
      </p>
    </div>
  );
}

export interface DiagnosticsPanelProps {
  voiceQuality: string;
  videoCodec: string;
  codecs: readonly string[];
  connected: boolean;
  sample: DiagnosticsSample | null;
  sharing: boolean;
  /** The user's own connection quality, when known. */
  quality: string | null;
}

/** The send preset, the codec choice and, in a call, the live numbers. */
export function VoiceDiagnosticsPanel(p: DiagnosticsPanelProps) {
  const { t } = useI18n();
  const preset = voicePreset(p.voiceQuality);
  const codec = effectiveVideoCodec({ videoCodec: p.videoCodec }, p.codecs);
  const none = t("voice.diag.none");
  const s = p.sample;
  const row = (label: string, value: string, warn = false) => (
    <div className="cv-voice-diag-row" key={label}>
      <dt>{label}</dt>
      <dd className={warn ? "cv-text-warning" : undefined}>{value}</dd>
    </div>
  );
  const ms = (v: number | null) =>
    v === null ? none : t("voice.diag.ms", { value: v });
  const transport =
    s?.transport === "relay"
      ? t("voice.transport.relay")
      : s?.transport === "srflx" || s?.transport === "prflx"
        ? t("voice.transport.nat")
        : s?.transport === "host"
          ? t("voice.transport.local")
          : s
            ? t("voice.transport.unknown")
            : none;
  return (
    <div className="cv-voice-panel" data-testid="diagnostics-panel">
      <dl className="cv-voice-diag">
        {row(
          t("voice.diag.preset"),
          t("voice.diag.presetValue", {
            label: preset.label,
            preset: preset.preset,
          }),
        )}
        {row(
          t("voice.diag.codec"),
          codec.codec === "auto"
            ? t("voice.diag.auto")
            : codec.codec.toUpperCase(),
        )}
        {row(
          t("voice.diag.encodable"),
          p.codecs.length
            ? p.codecs.map((c) => c.toUpperCase()).join(", ")
            : t("voice.diag.unknown"),
        )}
      </dl>
      {codec.reason && (
        <p className="cv-muted" data-testid="settings-note-effective">
          {codec.reason}
        </p>
      )}
      {!p.connected ? (
        <p className="cv-muted">{t("voice.diag.join")}</p>
      ) : !s ? (
        <p className="cv-muted">{t("voice.diag.sampling")}</p>
      ) : (
        <dl className="cv-voice-diag" data-testid="diagnostics-live">
          {row(t("voice.diag.rtt"), ms(s.rttMs), (s.rttMs ?? 0) > 250)}
          {row(t("voice.diag.jitter"), ms(s.jitterMs), (s.jitterMs ?? 0) > 40)}
          {row(
            t("voice.diag.lost"),
            s.packetsLost === null ? none : String(s.packetsLost),
            !!s.packetsLost,
          )}
          {row(
            t("voice.diag.bitrate"),
            s.sendKbps === null
              ? t("voice.diag.measuring")
              : t("voice.diag.kbps", { value: s.sendKbps }),
          )}
          {row(t("voice.diag.transport"), transport, s.transport === "relay")}
          {row(t("voice.diag.audioCodec"), s.audioCodec ?? none)}
          {row(
            t("voice.diag.screenCodec"),
            p.sharing ? (s.videoCodec ?? none) : t("voice.diag.notSharing"),
          )}
          {row(
            t("voice.diag.quality"),
            p.quality ?? none,
            p.quality === "poor",
          )}
        </dl>
      )}
    </div>
  );
}
