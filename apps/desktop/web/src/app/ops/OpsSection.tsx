import { useCallback, useEffect, useMemo } from "react";
import type { Roles } from "../../base/ops/page";
import { type OpsFocus, OperationsPage } from "../../ui/ops/OperationsPage";
import { useI18n } from "../../ui/context";
import type { ServerShell } from "../server/shell";
import { outboxOf, positionReporter, positionsLink, telemetry } from "./field";
import { shownName } from "../../base/kit/identity";

/** The operations section of the server's shell. */
export function OpsSection({
  shell,
  onOpenChannel,
  onOpenTactical,
  onOpenKnowledge,
  onOpenTraining,
  focus,
}: {
  shell: ServerShell;
  focus: OpsFocus | null;
  onOpenChannel(channelId: string): void;
  onOpenTactical(): void;
  onOpenKnowledge?(docId: string): void;
  onOpenTraining?(trackId: string): void;
}) {
  const { t } = useI18n();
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
  const online = shell.conn.state === "online";
  // The reporter talks to the server only while the link is up; a hub bound
  // to an operation does not outlive the link either.
  useEffect(() => {
    if (connection && online)
      positionReporter.attach(positionsLink(connection));
    else {
      positionReporter.attach(null);
      telemetry.release();
    }
  }, [connection, online]);
  if (!connection) return null;
  return (
    <OperationsPage
      ops={connection.ops}
      subscribe={subscribe}
      online={shell.conn.state === "online"}
      roles={roles}
      nameOf={(id) =>
        id === selfId
          ? t("common.you")
          : shownName(connection.displayNameOf(id))
      }
      onOpenChannel={onOpenChannel}
      onOpenTactical={onOpenTactical}
      focus={focus}
      field={{
        actions: connection.actions,
        outbox: outboxOf(connection),
        debrief: connection.debrief,
        telemetry,
        preflight: connection.preflight,
        onOpenKnowledge,
        onOpenTraining,
      }}
    />
  );
}
