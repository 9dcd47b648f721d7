import { opsArea } from "../../base/ops/client";
import { useMemo, useRef } from "react";
import { useServices } from "../../ui/context";
import type { Settings } from "../../base/settings/record";
import {
  type TacticalFocus,
  TacticalView,
} from "../../ui/tactical/board/TacticalView";
import { useCatalogSource } from "../catalog/CatalogSection";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";
import { tacticalOf } from "../server/tactical";
import { memberName } from "../../base/tactical/radar/labels";
import { hostTemplateFiles } from "./templateFiles";
import { radarLinkOf } from "./radarLink";
import {
  type RosterSource,
  RosterSourceContext,
} from "../../ui/tactical/panels/RosterTab";
import {
  type RolesSource,
  RolesSourceContext,
} from "../../ui/tactical/RolesTab";

/** The Tactical section of the server's shell: the board screen over this connection's boards. */
export function TacticalSection({
  shell,
  settings,
  focus,
  onOpenOperations,
  onOpenChannel,
}: {
  shell: ServerShell;
  settings: Settings;
  focus: TacticalFocus | null;
  onOpenOperations(): void;
  onOpenChannel(channelId: string): void;
}) {
  const { connection, online, knownNameOf, selfId, subscribe, roles } =
    useOrgSection(shell);
  // Members the connection has no name for read as their short id on the
  // board (broadcasts, callouts, pings), not as a raw account id.
  const nameOf = (id: string) => memberName(id, knownNameOf(id) ?? "");
  const catalog = useCatalogSource(shell);
  const { env, host } = useServices();
  const { clock } = env;
  const templateFiles = useMemo(() => hostTemplateFiles(host), [host]);
  const tactical = connection ? tacticalOf(connection) : null;
  // The link lives as long as the connection; the callbacks are read fresh.
  const latest = useRef({ nameOf, onOpenOperations });
  latest.current = { nameOf, onOpenOperations };
  const latestChannel = useRef(onOpenChannel);
  latestChannel.current = onOpenChannel;
  const radar = useMemo(
    () =>
      connection
        ? radarLinkOf(connection, {
            nameOf: (id) => latest.current.nameOf(id),
            now: () => clock.now(),
            openOperations: () => latest.current.onOpenOperations(),
          })
        : undefined,
    [connection, clock],
  );
  const roster = useMemo<RosterSource | null>(
    () =>
      connection
        ? {
            ops: connection.area(opsArea),
            subscribe,
            roles,
            online,
            openOperations: () => latest.current.onOpenOperations(),
            openChannel: (id) => latestChannel.current(id),
          }
        : null,
    [connection, subscribe, roles, online],
  );
  const rolesSource = useMemo<RolesSource | null>(
    () =>
      connection
        ? {
            present: () =>
              [...connection.presences.values()]
                .filter((p) => p.state !== "offline")
                .map((p) => p.userId),
          }
        : null,
    [connection],
  );
  if (!tactical) return null;
  const view = (
    <TacticalView
      tactical={tactical}
      online={online}
      settings={settings}
      clock={clock}
      nameOf={nameOf}
      focus={focus}
      onOpenOperations={onOpenOperations}
      onOpenChannel={onOpenChannel}
      templateFiles={templateFiles}
      offerDownload={(name, data) => host.offerDownload(name, data)}
      selfId={selfId ?? undefined}
      catalog={catalog}
      radar={radar}
    />
  );
  return (
    <RosterSourceContext.Provider value={roster}>
      <RolesSourceContext.Provider value={rolesSource}>
        {view}
      </RolesSourceContext.Provider>
    </RosterSourceContext.Provider>
  );
}
