import { useMemo } from "react";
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
import { hostTemplateFiles } from "./templateFiles";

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
  const { connection, online, nameOf, selfId } = useOrgSection(shell);
  const catalog = useCatalogSource(shell);
  const { env, host } = useServices();
  const { clock } = env;
  const templateFiles = useMemo(() => hostTemplateFiles(host), [host]);
  const tactical = connection ? tacticalOf(connection) : null;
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
      templateFiles={templateFiles}
      offerDownload={(name, data) => host.offerDownload(name, data)}
      selfId={selfId ?? undefined}
      catalog={catalog}
    />
  );
}
