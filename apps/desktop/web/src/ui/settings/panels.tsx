import { useEffect, useRef, useState } from "react";
import { Button, Muted } from "../kit/basics";
import { useServices } from "../context";

export const PRODUCT = "Corvalen";
export const VERSION = "0.3.1";
const EDITION = "desktop edition for Linux";

export function PrivacyPill({ telemetry }: { telemetry: boolean }) {
  return telemetry ? (
    <p className="cv-pill cv-text-warning" data-testid="privacy-pill">
      Telemetry ON — anonymous usage data is shared
    </p>
  ) : (
    <p className="cv-pill cv-text-success" data-testid="privacy-pill">
      No telemetry — nothing leaves this device. There is no analytics code in
      this build.
    </p>
  );
}

/** Asks for a second click within 3 s before putting every setting back (saved communities stay). */
export function ResetAll({ onReset }: { onReset(): void }) {
  const { env } = useServices();
  const [armed, setArmed] = useState(false);
  const timer = useRef<unknown>(null);
  useEffect(() => () => env.clock.clearTimeout(timer.current), [env]);
  return (
    <div className="cv-danger-zone">
      <h3 className="gu-hud-label">Danger zone</h3>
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
        {armed
          ? "Click again to reset ALL settings (saved communities are kept)"
          : "Reset all settings to defaults"}
      </Button>
    </div>
  );
}

export function AboutPanel() {
  const { env } = useServices();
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
        Version {VERSION} <span className="cv-muted">— {EDITION}</span>
      </p>
      <Muted>
        The desktop client for your organisation's community: chat, voice,
        operations and the in-game overlay.
      </Muted>
      <Muted>
        Found something wrong? Use "Report a bug" above so it reaches the people
        who can fix it.
      </Muted>
      <Button onClick={copy}>
        {copied
          ? "Copied — paste it into your report"
          : "Copy version & system info"}
      </Button>
    </div>
  );
}

export function Roadmap() {
  return (
    <div>
      <h3>Not here yet</h3>
      <Muted>
        Settings shows only the controls that work on this device. Features that
        are still to come are tracked elsewhere and appear here once they work.
      </Muted>
    </div>
  );
}

export function ProfileLink({ onOpen }: { onOpen?(): void }) {
  return (
    <p>
      Display name and avatar color are edited today in the{" "}
      <button
        type="button"
        className="cv-link"
        onClick={onOpen}
        data-testid="profile-link"
      >
        Profile
      </button>{" "}
      section of the sidebar.
    </p>
  );
}
