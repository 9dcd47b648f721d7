import { opsArea } from "../../base/ops/client";
import { scheduleArea } from "../../base/schedule/client";
import { CalendarPage } from "../../ui/calendar/CalendarPage";
import { type DockHost, performDockAction } from "../dock/actions";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";

/** The calendar section of the server's shell. */
export function CalendarSection({
  shell,
  host,
}: {
  shell: ServerShell;
  host: DockHost;
}) {
  const { connection, subscribe, online, roles, nameOf } = useOrgSection(shell);
  if (!connection) return null;
  return (
    <CalendarPage
      ops={connection.area(opsArea)}
      schedule={connection.area(scheduleArea)}
      subscribe={subscribe}
      online={online}
      roles={roles}
      nameOf={nameOf}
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
