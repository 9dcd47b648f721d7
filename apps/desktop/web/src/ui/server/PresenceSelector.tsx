import type { ConnectionView } from "../../base/connection/connection";
import { useI18n } from "../context";
import { Select } from "../kit/Select";

const CHOICES = ["online", "idle", "away"] as const;

/** The user's own presence, and how many are online; disabled while offline. */
export function PresenceSelector({
  view,
  own,
  onChoose,
}: {
  view: ConnectionView;
  /** The user's presence as the server knows it, else the last choice. */
  own: string;
  onChoose(state: (typeof CHOICES)[number]): void;
}) {
  const { t } = useI18n();
  const online = view.state === "online";
  const count = view.online;
  return (
    <span className="cv-presence" data-testid="presence">
      <span className="cv-presence-choice">
        <Select
          aria-label={t("server.presence.label")}
          title={t("server.presence.label")}
          value={CHOICES.includes(own as never) ? own : "online"}
          disabled={!online}
          onChange={(v) => onChoose(v as (typeof CHOICES)[number])}
          data-testid="presence-select"
        >
          {CHOICES.map((c) => (
            <option key={c} value={c}>
              {t(`server.presence.${c}`)}
            </option>
          ))}
        </Select>
      </span>
      {online && (
        <span
          className="cv-muted"
          title={t("server.presence.count.title")}
          data-testid="online-count"
        >
          {t("server.presence.count", { count })}
        </span>
      )}
    </span>
  );
}
