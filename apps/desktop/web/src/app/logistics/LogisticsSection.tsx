import { useCallback, useMemo } from "react";
import type { Roles } from "../../base/ops/page";
import { type LogFocus, LogisticsPage } from "../../ui/logistics/LogisticsPage";
import { useI18n, useStreamer } from "../../ui/context";
import { useCatalogSource } from "../catalog/CatalogSection";
import type { ServerShell } from "../server/shell";
import { shownName } from "../../base/kit/identity";

/** The logistics section of the server's shell. */
export function LogisticsSection({
  shell,
  focus,
}: {
  shell: ServerShell;
  focus: LogFocus | null;
}) {
  const { t } = useI18n();
  const streamer = useStreamer();
  const connection = shell.view?.connection ?? null;
  const catalog = useCatalogSource(shell);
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
  if (!connection) return null;
  return (
    <LogisticsPage
      ops={connection.ops}
      subscribe={subscribe}
      online={shell.conn.state === "online"}
      roles={roles}
      nameOf={(id) =>
        id === selfId
          ? t("common.you")
          : streamer.mask(shownName(connection.displayNameOf(id)), "person")
      }
      focus={focus}
      catalog={catalog}
    />
  );
}
