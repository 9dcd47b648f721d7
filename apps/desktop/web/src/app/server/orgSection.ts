/**
 * What every organisation section takes from the server's shell: the
 * connection, a subscription to its changes, whether it is online, the
 * user's roles and how a member's name reads. The user reads as "You"; other
 * members read as their display names (else their callsigns), masked as a
 * person in streamer mode.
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
  const nameOf = (id: string) =>
    id === selfId
      ? t("common.you")
      : streamer.mask(
          shownName(
            connection
              ? memberName(id, connection.ops.data.participations, (a) =>
                  connection.displayNameOf(a),
                )
              : id,
          ),
          "person",
        );
  return {
    connection,
    subscribe,
    online: shell.conn.state === "online",
    selfId,
    roles,
    nameOf,
  };
}
