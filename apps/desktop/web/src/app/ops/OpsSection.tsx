import { useEffect } from "react";
import { type OpsFocus, OperationsPage } from "../../ui/ops/OperationsPage";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";
import { outboxOf, positionReporter, positionsLink, telemetry } from "./field";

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
  const { connection, subscribe, online, roles, nameOf } = useOrgSection(shell);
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
      online={online}
      roles={roles}
      nameOf={nameOf}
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
