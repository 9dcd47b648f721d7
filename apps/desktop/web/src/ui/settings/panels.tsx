import { useEffect, useRef, useState } from "react";
import { Button, Muted } from "../kit/basics";
import { useI18n, useServices } from "../context";

export const PRODUCT = "Corvalen";
export const VERSION = "0.3.1";
const EDITION = "desktop edition for Linux";
/** Where this deployment keeps its user documentation. */
export const DOCUMENTATION_URL = "https://docs.corvalen.app/";

export function PrivacyPill({ telemetry }: { telemetry: boolean }) {
  const { t } = useI18n();
  return telemetry ? (
    <p className="cv-pill cv-text-warning" data-testid="privacy-pill">
      {t("settings.privacy.on")}
    </p>
  ) : (
    <p className="cv-pill cv-text-success" data-testid="privacy-pill">
      {t("settings.privacy.off")}
    </p>
  );
}

/** Asks for a second click within 3 s before putting every setting back (saved communities stay). */
export function ResetAll({ onReset }: { onReset(): void }) {
  const { env } = useServices();
  const { t } = useI18n();
  const [armed, setArmed] = useState(false);
  const timer = useRef<unknown>(null);
  useEffect(() => () => env.clock.clearTimeout(timer.current), [env]);
  return (
    <div className="cv-danger-zone">
      <h3 className="gu-hud-label">{t("settings.reset.zone")}</h3>
      <Button
        variant="danger"
        testId="reset-all"
        onClick={() => {
          if (armed) {
            env.clock.clearTimeout(timer.current);
            setArmed(false);
            onReset();
            return;
          }
          setArmed(true);
          timer.current = env.clock.setTimeout(() => setArmed(false), 3000);
        }}
      >
        {armed ? t("settings.reset.confirm") : t("settings.reset.button")}
      </Button>
    </div>
  );
}

export function AboutPanel() {
  const { env } = useServices();
  const { t } = useI18n();
  const [copied, setCopied] = useState(false);
  const timer = useRef<unknown>(null);
  useEffect(() => () => env.clock.clearTimeout(timer.current), [env]);
  const copy = async () => {
    const lines = [
      `${PRODUCT} ${VERSION} (${EDITION})`,
      `User agent: ${globalThis.navigator?.userAgent ?? ""}`,
      `Reported: ${new Date(env.clock.now()).toISOString()}`,
    ].join("\n");
    try {
      await globalThis.navigator?.clipboard?.writeText(lines);
      setCopied(true);
      timer.current = env.clock.setTimeout(() => setCopied(false), 2000);
    } catch {
      /* the clipboard refused; the button simply stays as it was */
    }
  };
  return (
    <div data-testid="about-info">
      <h3>{PRODUCT}</h3>
      <p>
        {t("settings.about.version", { version: VERSION })}{" "}
        <span className="cv-muted">— {t("settings.about.edition")}</span>
      </p>
      <Muted>{t("settings.about.description")}</Muted>
      <p>
        <a
          href={DOCUMENTATION_URL}
          target="_blank"
          rel="noreferrer"
          data-testid="about-docs"
        >
          {t("settings.about.docs")}
        </a>
      </p>
      <Muted>{t("settings.about.contact")}</Muted>
      <Button onClick={copy}>
        {copied ? t("settings.about.copied") : t("settings.about.copy")}
      </Button>
    </div>
  );
}

export function Roadmap() {
  const { t } = useI18n();
  return (
    <div>
      <h3>{t("settings.special.roadmap")}</h3>
      <Muted>{t("settings.roadmap.text")}</Muted>
    </div>
  );
}

export function ProfileLink({ onOpen }: { onOpen?(): void }) {
  const { t } = useI18n();
  return (
    <p>
      {t("settings.profile.before")}{" "}
      <button
        type="button"
        className="cv-link"
        onClick={onOpen}
        data-testid="profile-link"
      >
        {t("settings.profile.link")}
      </button>{" "}
      {t("settings.profile.after")}
    </p>
  );
}
