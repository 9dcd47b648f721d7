/**
 * What every organisation section takes from the server's shell: the
 * connection, a subscription to its changes, whether it is online, the
 * user's roles and how a member's name reads. The user reads as "You"; other
 * members read as their display names (else their callsigns), masked as a
 * person in streamer mode, and a member the server has not named as
 * "Unknown member", never as the account id.
 */
import { useCallback, useMemo } from "react";
import type { ServerConnection } from "../../base/connection/connection";
import { shownName } from "../../base/kit/identity";
import { type Roles, memberName } from "../../base/ops/page";
import { useI18n, useStreamer } from "../../ui/context";
import type { ServerShell } from "./shell";

export interface OrgSection {
  connection: ServerConnection | null;
  subscribe(listener: () => void): () => void;
  online: boolean;
  selfId: string;
  roles: Roles;
  nameOf(id: string): string;
  /** The name as above, or null when neither the server nor a roster names them. */
  knownNameOf(id: string): string | null;
}

export function useOrgSection(shell: ServerShell): OrgSection {
  const { t } = useI18n();
  const streamer = useStreamer();
  const connection = shell.view?.connection ?? null;
  const subscribe = useCallback(
    (listener: () => void) =>
      connection ? connection.subscribe(listener) : () => {},
    [connection],
  );
  const selfId = connection?.selfId() ?? "";
  const roles: Roles = useMemo(
    () => ({
      selfId,
      hasCapability: (c) => connection?.hasCapability(c) ?? false,
    }),
    [connection, selfId],
  );
  const knownNameOf = (id: string) => {
    if (id === selfId) return t("common.you");
    const name = connection
      ? memberName(id, connection.ops.data.participations, (a) =>
          connection.displayNameOf(a),
        )
      : null;
    const drawn = name ? shownName(name) : "";
    return drawn.trim() ? streamer.mask(drawn, "person") : null;
  };
  const nameOf = (id: string) => knownNameOf(id) ?? t("common.unknownMember");
  return {
    connection,
    subscribe,
    online: shell.conn.state === "online",
    selfId,
    roles,
    nameOf,
    knownNameOf,
  };
}
