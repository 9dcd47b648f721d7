import { useMemo } from "react";
import { useServices } from "../../ui/context";
import type { Settings } from "../../base/settings/record";
import {
  type TacticalFocus,
  TacticalView,
} from "../../ui/tactical/board/TacticalView";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";
import { tacticalOf } from "../server/tactical";
import { radarLinkOf } from "./radarLink";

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
  const { connection, online, nameOf } = useOrgSection(shell);
  const { clock } = useServices().env;
  const tactical = connection ? tacticalOf(connection) : null;
  const radar = useMemo(
    () =>
      connection
        ? radarLinkOf(connection, {
            nameOf,
            now: () => clock.now(),
            openOperations: onOpenOperations,
          })
        : undefined,
    [connection, nameOf, clock, onOpenOperations],
  );
  if (!tactical) return null;
  return (
    <TacticalView
      tactical={tactical}
      online={online}
      settings={settings}
      clock={clock}
      nameOf={nameOf}
      focus={focus}
      onOpenOperations={onOpenOperations}
      onOpenChannel={onOpenChannel}
      radar={radar}
    />
  );
}
