import { useCallback, useMemo } from "react";
import type { Roles } from "../../base/ops/page";
import { CalendarPage } from "../../ui/calendar/CalendarPage";
import { useI18n, useStreamer } from "../../ui/context";
import { type DockHost, performDockAction } from "../dock/actions";
import type { ServerShell } from "../server/shell";
import { shownName } from "../../base/kit/identity";

/** The calendar section of the server's shell. */
export function CalendarSection({
  shell,
  host,
}: {
  shell: ServerShell;
  host: DockHost;
}) {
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
  if (!connection) return null;
  return (
    <CalendarPage
      ops={connection.ops}
      schedule={connection.schedule}
      subscribe={subscribe}
      online={shell.conn.state === "online"}
      roles={roles}
      nameOf={(id) =>
        id === selfId
          ? t("common.you")
          : streamer.mask(shownName(connection.displayNameOf(id)), "person")
      }
      openRoster={(operationId) =>
        void performDockAction(
          { type: "openOperation", operationId, tab: "roster" },
          host,
          connection,
        )
      }
    />
  );
}
