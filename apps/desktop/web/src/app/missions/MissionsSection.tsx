import { opsArea } from "../../base/ops/client";
import { catalogArea } from "../../base/server/areas";
import { useEffect, useMemo, useReducer } from "react";
import { MissionControl } from "../../ui/missions/MissionControl";
import { MissionsBoard } from "../../ui/missions/MissionsBoard";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";

/** The missions board of the server's shell. */
export function MissionsSection({
  shell,
  onOpenChannel,
  focus,
}: {
  shell: ServerShell;
  onOpenChannel(channelId: string): void;
  focus?: { missionId: string; nonce: number } | null;
}) {
  const { connection, subscribe, online, roles, nameOf } = useOrgSection(shell);
  const catalog = useMemo(
    () =>
      connection
        ? { client: connection.area(catalogArea), subscribe, online }
        : null,
    [connection, subscribe, online],
  );
  if (!connection) return null;
  return (
    <MissionsBoard
      ops={connection.area(opsArea)}
      subscribe={subscribe}
      online={online}
      roles={roles}
      nameOf={nameOf}
      channels={connection.channels
        .filter((c) => c.kind === "voice")
        .map((c) => ({ id: c.id, name: c.name }))}
      catalog={catalog}
      onOpenChannel={onOpenChannel}
      resolveNames={(ids) => connection.resolveUsers(ids)}
      focus={focus}
    />
  );
}

/** Mission Control: the live status hub, or its placeholder until one arrives. */
export function ControlSection({ shell }: { shell: ServerShell }) {
  const { connection, subscribe, online } = useOrgSection(shell);
  // Re-render on every change of the connection: the hub and its log live there.
  useSubscribe(subscribe);
  if (!connection) return null;
  const commander =
    online && connection.hasCapability("manageOperations")
      ? {
          addSquadron: (name: string, pilots: number) =>
            connection.addSquadron(name, pilots),
          addOperation: (name: string, phase: string) =>
            connection.addOperation(name, phase),
        }
      : null;
  return (
    <MissionControl
      hub={connection.hubState()}
      events={connection.hubHistory().slice(-100)}
      commander={commander}
    />
  );
}

function useSubscribe(subscribe: (listener: () => void) => () => void) {
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribe(refresh), [subscribe]);
}
