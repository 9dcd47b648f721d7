import type { ReactNode } from "react";
import type { ServerConnection } from "../../base/connection/connection";
import type { PresenceArea } from "../../base/server/presenceStore";
import { useSelected } from "../../ui/server/useConnection";

/**
 * Draws its children again when presence changes, without the shell: the
 * member pane and the chat's typing line follow presence here. `select`
 * narrows what counts as a change (by default, any).
 */
export function FollowPresence({
  connection,
  select = (area) => area,
  children,
}: {
  connection: ServerConnection | null;
  select?: (area: PresenceArea) => unknown;
  children: () => ReactNode;
}) {
  useSelected([connection?.presence], () =>
    connection ? select(connection.presence.state) : null,
  );
  return children();
}

/** The typing line of one channel and the names "@" offers: what the chat view draws of presence. */
export const typingAndNames =
  (channelId: string) =>
  (area: PresenceArea): string =>
    `${area.presences.size}|${(area.typing.get(channelId) ?? []).join(" ")}`;
