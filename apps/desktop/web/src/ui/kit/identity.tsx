import {
  gameColour,
  gameInitials,
  initials,
  isHexColour,
  nameColour,
  shownName,
} from "../../base/kit/identity";
import { useI18n } from "../context";

/**
 * A name from a server (a member's, a community's, a channel's): kept apart
 * from the text around it, so a right-to-left name cannot reorder the line,
 * and without direction controls or invisible characters. `clip` keeps it
 * on one line, cut with an ellipsis where its box ends.
 */
export function Name({
  children,
  clip = false,
  className,
}: {
  children: string;
  clip?: boolean;
  className?: string;
}) {
  const classes = ["cv-name", clip && "cv-name-clip", className]
    .filter(Boolean)
    .join(" ");
  return <bdi className={classes}>{shownName(children)}</bdi>;
}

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
        alt={shownName(name)}
        style={{ ...box, objectFit: "cover" }}
      />
    );
  }
  const background = isHexColour(colour) ? colour : nameColour(id);
  return (
    <span
      className="cv-avatar"
      role="img"
      aria-label={shownName(name) || "?"}
      style={{ ...box, background, color: "#0b0f12", fontSize: size * 0.4 }}
    >
      {initials(shownName(name))}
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
