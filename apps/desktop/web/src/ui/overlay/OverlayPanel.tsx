import { useEffect, useState } from "react";
import type { OverlayController } from "../../base/overlay/controller";
import {
  type ActivationSource,
  BINDING_TARGETS,
  type OverlayMode,
} from "../../base/overlay/settings";
import { Button, ErrorText, Muted } from "../kit/basics";
import { useI18n } from "../context";
import { Select } from "../kit/Select";

const OFFERED: ActivationSource[] = [
  "keyboard-toggle",
  "keyboard-hold",
  "mouse-side-button",
  "app-button",
];
const MODES: OverlayMode[] = ["micro", "compact", "radar"];

function Toggle(p: {
  label: string;
  checked: boolean;
  disabled?: boolean;
  testId: string;
  onChange(v: boolean): void;
}) {
  return (
    <label className="cv-toggle">
      <input
        type="checkbox"
        checked={p.checked}
        disabled={p.disabled}
        data-testid={p.testId}
        onChange={(e) => p.onChange(e.target.checked)}
      />
      <span>{p.label}</span>
    </label>
  );
}

/** The "gameOverlay" settings panel; without a controller it only says the desktop app is needed. */
export function OverlayPanel({
  controller: c,
  monitors,
  copy,
}: {
  controller: OverlayController | null;
  monitors: string[];
  copy(text: string): Promise<void>;
}) {
  const { t } = useI18n();
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!c) return;
    void c.refreshRawInputStatus();
    return () => c.cancelCapture();
  }, [c]);
  if (!c)
    return (
      <section className="cv-ovp" data-testid="overlay-panel">
        <h2>{t("overlay.title")}</h2>
        <Muted>{t("overlay.desktopOnly")}</Muted>
      </section>
    );

  const s = c.settings;
  // Handlers read the controller's settings when they run: a render may not
  // have followed the last change yet.
  const update = (patch: Partial<typeof s>) =>
    void c.update({ ...c.settings, ...patch });
  const keyboard = s.activation.some(
    (a) => a === "keyboard-hold" || a === "keyboard-toggle",
  );
  const setSource = (source: ActivationSource, on: boolean) => {
    let activation = c.settings.activation.filter((a) => a !== source);
    let holdToInteract = c.settings.holdToInteract;
    if (on) activation = [...activation, source];
    if (on && source === "keyboard-toggle") {
      activation = activation.filter((a) => a !== "keyboard-hold");
      holdToInteract = false;
    }
    if (on && source === "keyboard-hold") {
      activation = activation.filter((a) => a !== "keyboard-toggle");
      holdToInteract = true;
    }
    update({ activation, holdToInteract });
  };
  const rawState = c.rawInput?.state || "unknown";
  const profile = c.profile;
  const diag = c.diagnostics();
  // A take or give-back that never happened is held as -1 ms.
  const timing = (key: string, ms: number, settled: boolean) =>
    ms < 0
      ? t(`${key}.none`)
      : t(key, {
          ms,
          settled: t(
            settled
              ? "overlay.diagnostics.settled"
              : "overlay.diagnostics.unsettled",
          ),
        });
  const hint = c.settings.hotkey.trim();

  return (
    <section className="cv-ovp" data-testid="overlay-panel">
      <h2>{t("overlay.title")}</h2>
      <Muted>{t("overlay.intro")}</Muted>
      {c.lastError && (
        <ErrorText testId="overlay-error">{c.lastError}</ErrorText>
      )}
      <Toggle
        label={t("overlay.enable")}
        checked={s.enabled}
        testId="overlay-enable"
        onChange={(enabled) => update({ enabled })}
      />

      <div className="cv-ovp-block">
        <h3>{t("overlay.activation")}</h3>
        <div className="cv-ovp-row">
          {OFFERED.map((a) => (
            <Toggle
              key={a}
              label={t(`overlay.activation.${a}`)}
              checked={s.activation.includes(a)}
              disabled={
                a === "app-button" ||
                (a === "mouse-side-button" &&
                  s.bindings.pointerMenu?.device !== "mouse")
              }
              testId={`overlay-activation-${a}`}
              onChange={(on) => setSource(a, on)}
            />
          ))}
        </div>
        <Muted>{t("overlay.activation.pending")}</Muted>
        <label className="cv-ovp-row">
          <span>{t("overlay.hotkey")}</span>
          <input
            className="gu-input"
            data-testid="overlay-hotkey"
            placeholder="Alt+`"
            // Left to the field while typing and read back on blur: as a
            // controlled field, a redraw the running controller asks for in
            // the middle of a keystroke could put the old text back and lose
            // what was typed.
            defaultValue={s.hotkey}
            onFocus={() => c.setCapturing(true)}
            onBlur={(e) => {
              c.setCapturing(false);
              const hotkey = e.currentTarget.value;
              const now = c.settings;
              if (hotkey !== now.hotkey) {
                const hasKeyboard = now.activation.some(
                  (a) => a === "keyboard-hold" || a === "keyboard-toggle",
                );
                const activation: ActivationSource[] =
                  hasKeyboard || hotkey.trim() === ""
                    ? now.activation
                    : [
                        ...now.activation,
                        now.holdToInteract
                          ? "keyboard-hold"
                          : "keyboard-toggle",
                      ];
                update({ hotkey, activation });
              }
            }}
          />
        </label>
        <Muted>{t("overlay.hotkey.recovery")}</Muted>
        <Toggle
          label={t("overlay.holdToInteract")}
          checked={s.holdToInteract}
          testId="overlay-hold"
          onChange={(holdToInteract) =>
            update({
              holdToInteract,
              activation: c.settings.activation.map((a) =>
                a === "keyboard-hold" || a === "keyboard-toggle"
                  ? holdToInteract
                    ? "keyboard-hold"
                    : "keyboard-toggle"
                  : a,
              ),
            })
          }
        />
        {hint && keyboard && (
          <Muted>
            {t(s.holdToInteract ? "overlay.holdHint" : "overlay.toggleHint", {
              hotkey: hint,
            })}
          </Muted>
        )}
        <Toggle
          label={t("overlay.allowActions")}
          checked={s.allowActions}
          testId="overlay-allow-actions"
          onChange={(allowActions) => update({ allowActions })}
        />
        <Muted>
          {t(
            s.allowActions
              ? "overlay.allowActions.on"
              : "overlay.allowActions.off",
          )}
        </Muted>
      </div>

      <div className="cv-ovp-block" data-testid="overlay-bindings">
        <h3>{t("overlay.bindings")}</h3>
        <Muted>{t("overlay.bindings.explain")}</Muted>
        {c.dropped.map((d) => (
          <p key={d.target} className="cv-text-warning" role="alert">
            {t("overlay.bindings.dropped", {
              job: t(`overlay.bindings.${d.target}`),
              control: d.name,
              reason: t(`overlay.bindings.dropped.${d.reason}`),
            })}
          </p>
        ))}
        {c.dropped.length > 0 && (
          <Button onClick={() => c.acknowledgeDroppedBindings()}>
            {t("overlay.bindings.dropped.ack")}
          </Button>
        )}
        {BINDING_TARGETS.map((target) => {
          const b = s.bindings[target];
          const listening = c.captureTarget === target;
          return (
            <div className="cv-ovp-row" key={target}>
              <span>{t(`overlay.bindings.${target}`)}</span>
              <code>
                {listening
                  ? t("overlay.bindings.listening")
                  : (b?.name ?? t("overlay.hotkey.unassigned"))}
              </code>
              {listening ? (
                <Button onClick={() => c.cancelCapture()}>
                  {t("overlay.bindings.cancel")}
                </Button>
              ) : (
                <Button
                  disabled={rawState !== "ready"}
                  testId={`overlay-bind-${target}`}
                  onClick={() => c.armCapture(target)}
                >
                  {t("overlay.bindings.set")}
                </Button>
              )}
              <Button disabled={!b} onClick={() => c.clearBinding(target)}>
                {t("overlay.bindings.clear")}
              </Button>
            </div>
          );
        })}
        <div className="cv-ovp-row">
          <span>
            {t("overlay.bindings.rawInput")}:{" "}
            {t(`overlay.rawInput.${rawState}`)}
          </span>
          <Button onClick={() => void c.reinitRawInput()}>
            {t("overlay.bindings.reinit")}
          </Button>
        </div>
        {rawState !== "ready" && (
          <Muted>{t("overlay.bindings.unavailable")}</Muted>
        )}
      </div>

      <div className="cv-ovp-block">
        <h3>{t("overlay.layout")}</h3>
        <label className="cv-ovp-row">
          <span>{t("overlay.monitor")}</span>
          <Select
            className="gu-input"
            value={s.monitor}
            data-testid="overlay-monitor"
            onChange={(v) => update({ monitor: v })}
          >
            <option value="">{t("overlay.monitor.any")}</option>
            {monitors.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </Select>
        </label>
        <div
          className="cv-ovp-row"
          role="radiogroup"
          aria-label={t("overlay.mode")}
        >
          <span>{t("overlay.mode")}</span>
          {MODES.map((mode) => (
            <Button
              key={mode}
              variant={profile.mode === mode ? "primary" : "secondary"}
              testId={`overlay-mode-${mode}`}
              onClick={() => void c.editProfile({ mode })}
            >
              {t(`overlay.mode.${mode}`)}
            </Button>
          ))}
        </div>
        <label className="cv-ovp-row">
          <span>{t("overlay.scale")}</span>
          <input
            type="range"
            min={0.75}
            max={2}
            step={0.05}
            value={profile.scale}
            onChange={(e) =>
              void c.editProfile({ scale: Number(e.target.value) })
            }
          />
        </label>
        <label className="cv-ovp-row">
          <span>{t("overlay.opacity")}</span>
          <input
            type="range"
            min={0.2}
            max={1}
            step={0.05}
            value={profile.opacity}
            onChange={(e) =>
              void c.editProfile({ opacity: Number(e.target.value) })
            }
          />
        </label>
        <div className="cv-ovp-row">
          <Button
            disabled={!s.enabled}
            testId="overlay-move"
            onClick={() => void c.enterLayoutEdit()}
          >
            {t("overlay.layout.move")}
          </Button>
          <Button
            disabled={!s.enabled}
            onClick={() => void c.rememberPlacement()}
          >
            {t("overlay.savePlacement")}
          </Button>
          <Button disabled={!s.enabled} onClick={() => void c.place()}>
            {t("overlay.recenter")}
          </Button>
          <Button
            disabled={!s.enabled}
            testId="overlay-take"
            onClick={() => void c.enterInteraction("app-button")}
          >
            {t("overlay.testInteract")}
          </Button>
          <Button
            disabled={!s.enabled}
            testId="overlay-give-back"
            onClick={() => void c.exitInteraction("app-button")}
          >
            {t("overlay.testPassive")}
          </Button>
          <Button
            disabled={!s.enabled}
            testId="overlay-hide"
            onClick={() =>
              void (c.dismissed ? c.reveal("app") : c.dismiss("app"))
            }
          >
            {t(c.dismissed ? "overlay.showOverlay" : "overlay.hideOverlay")}
          </Button>
        </div>
        <p className="cv-ovp-row">
          <span className="cv-chip">{t("overlay.fullscreen.chip")}</span>
          <Muted>{t("overlay.fullscreen.explain")}</Muted>
        </p>
        <Muted>{t("overlay.recoveryNote")}</Muted>
      </div>

      <div className="cv-ovp-block" data-testid="overlay-diagnostics">
        <h3>{t("overlay.diagnostics")}</h3>
        <Muted>{t("overlay.diagnostics.explain")}</Muted>
        <ul className="cv-ovp-diag">
          <li>{t("overlay.diagnostics.build", { build: diag.buildId })}</li>
          <li>{t("overlay.diagnostics.sampled", { time: diag.sampledAt })}</li>
          <li>
            {timing(
              "overlay.diagnostics.take",
              diag.focusTiming.lastTakeMs,
              diag.focusTiming.lastTakeSettled,
            )}
          </li>
          <li>
            {timing(
              "overlay.diagnostics.restore",
              diag.focusTiming.lastRestoreMs,
              diag.focusTiming.lastRestoreSettled,
            )}
          </li>
          <li>
            {diag.rawInput
              ? t("overlay.diagnostics.rawInput", {
                  state: t(
                    diag.rawInput.listenerAlive === true
                      ? "overlay.diagnostics.alive"
                      : "overlay.diagnostics.dead",
                  ),
                })
              : t("overlay.diagnostics.rawInput.none")}
          </li>
          <li>
            {diag.lastHandoff
              ? t("overlay.diagnostics.handoff", {
                  process: String(diag.lastHandoff.previousProcess || "—"),
                  focused: t(
                    diag.lastHandoff.overlayFocused
                      ? "overlay.diagnostics.yes"
                      : "overlay.diagnostics.no",
                  ),
                })
              : t("overlay.diagnostics.handoff.none")}
          </li>
          <li>
            {diag.lastRestore
              ? t("overlay.diagnostics.restored", {
                  restored: t(
                    diag.lastRestore.foregroundRestored === true
                      ? "overlay.diagnostics.yes"
                      : "overlay.diagnostics.no",
                  ),
                })
              : t("overlay.diagnostics.restored.none")}
          </li>
        </ul>
        <div className="cv-ovp-row">
          <Button onClick={() => void c.refreshRawInputStatus()}>
            {t("overlay.diagnostics.refresh")}
          </Button>
          <Button
            testId="overlay-diagnostics-copy"
            onClick={() =>
              void c.sampleDiagnostics().then(async (d) => {
                await copy(JSON.stringify(d, null, 2));
                setCopied(true);
                setTimeout(() => setCopied(false), 2000);
              })
            }
          >
            {t("overlay.diagnostics.copy")}
          </Button>
          {copied && (
            <span role="status">{t("overlay.diagnostics.copied")}</span>
          )}
        </div>
      </div>
    </section>
  );
}
