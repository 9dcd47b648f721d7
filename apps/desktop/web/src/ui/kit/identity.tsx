import {
  gameColour,
  gameInitials,
  initials,
  isHexColour,
  nameColour,
} from "../../base/kit/identity";
import { useI18n } from "../context";

/** A member's picture, or their initials on their colour. Only data:image/ addresses are shown. */
export function Avatar({
  id,
  name,
  colour,
  image,
  size = 28,
}: {
  id: string;
  name: string;
  colour?: string | null;
  image?: string | null;
  size?: number;
}) {
  const box = {
    width: size,
    height: size,
    borderRadius: "var(--cv-avatar-radius, 28%)",
  };
  if (image && image.startsWith("data:image/")) {
    return (
      <img
        className="cv-avatar"
        src={image}
        alt={name}
        style={{ ...box, objectFit: "cover" }}
      />
    );
  }
  const background = isHexColour(colour) ? colour : nameColour(id);
  return (
    <span
      className="cv-avatar"
      role="img"
      aria-label={name || "?"}
      style={{ ...box, background, color: "#0b0f12", fontSize: size * 0.4 }}
    >
      {initials(name)}
    </span>
  );
}

export function PresenceDot({
  state,
  size = 8,
  title,
}: {
  state: string;
  size?: number;
  title?: string;
}) {
  const { t } = useI18n();
  const label = `Presence: ${state}`;
  const colour =
    state === "online"
      ? "var(--cv-success)"
      : state === "idle" || state === "away"
        ? "var(--cv-warning)"
        : null;
  return (
    <span
      className="cv-presence-dot"
      role="img"
      aria-label={label}
      title={title ?? t(`presence.${state}`)}
      style={{
        width: size,
        height: size,
        background: colour ?? "transparent",
        border: colour ? "none" : "1.5px solid var(--cv-muted)",
      }}
    />
  );
}

export function GameIcon({
  id,
  name,
  size = 14,
  label,
}: {
  id: string;
  name: string;
  size?: number;
  label?: string;
}) {
  return (
    <span
      className="cv-game-icon"
      role="img"
      aria-label={label ?? `Playing ${name}`}
      style={{
        width: size,
        height: size,
        background: gameColour(id),
        fontSize: size * 0.5,
      }}
    >
      {gameInitials(name)}
    </span>
  );
}
