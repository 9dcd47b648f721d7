import { debriefArea } from "../../base/debrief/debrief";
import { opsArea } from "../../base/ops/client";
import { preflightArea } from "../../base/preflight/client";
import { actionsArea } from "../../base/server/areas";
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
      ops={connection.area(opsArea)}
      subscribe={subscribe}
      online={online}
      roles={roles}
      nameOf={nameOf}
      onOpenChannel={onOpenChannel}
      onOpenTactical={onOpenTactical}
      focus={focus}
      field={{
        actions: connection.area(actionsArea),
        outbox: outboxOf(connection),
        debrief: connection.area(debriefArea),
        telemetry,
        preflight: connection.area(preflightArea),
        onOpenKnowledge,
        onOpenTraining,
      }}
    />
  );
}
