import type { ConnectionState } from "../../base/connection/connection";
import { useI18n } from "../context";

const TONE: Record<ConnectionState, string> = {
  offline: "muted",
  connecting: "warning",
  online: "success",
  reconnecting: "warning",
  error: "danger",
};

/** The link's state as a coloured dot and a word; the dot pulses while it is trying. */
export function ConnectionBadge({ state }: { state: ConnectionState }) {
  const { t } = useI18n();
  const label = t(`server.badge.${state}`);
  const busy = state === "connecting" || state === "reconnecting";
  return (
    <span
      className={`cv-conn-badge cv-conn-${TONE[state]}`}
      role="status"
      aria-label={t("server.badge.label", { label })}
      data-testid="connection-badge"
      data-state={state}
    >
      <span
        className={busy ? "cv-conn-dot cv-conn-pulse" : "cv-conn-dot"}
        aria-hidden="true"
      />
      {label}
    </span>
  );
}
