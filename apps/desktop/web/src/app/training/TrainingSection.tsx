import { opsArea } from "../../base/ops/client";
import { trainingArea } from "../../base/server/areas";
import { TrainingPage } from "../../ui/training/TrainingPage";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";

const str = (v: unknown) => (typeof v === "string" ? v : "");

/** The training section of the server's shell. */
export function TrainingSection({
  shell,
  focus,
  onOpenDebrief,
}: {
  shell: ServerShell;
  focus?: { trackId: string; nonce: number } | null;
  onOpenDebrief(operationId: string): void;
}) {
  const { connection, subscribe, online, selfId, nameOf } =
    useOrgSection(shell);
  if (!connection) return null;
  return (
    <TrainingPage
      client={connection.area(trainingArea)}
      ops={connection.area(opsArea)}
      subscribe={subscribe}
      online={online}
      selfId={selfId}
      isManager={connection.hasCapability("manageOperations")}
      nameOf={nameOf}
      members={() =>
        connection.members().map((m) => ({
          id: str(m.id),
          name: str(m.displayName) || str(m.username) || str(m.id),
          disabled: m.disabled === true,
        }))
      }
      loadMembers={() => void connection.fetchServerMembers()}
      resolveUsers={(ids) => connection.resolveUsers(ids)}
      focus={focus}
      onOpenDebrief={onOpenDebrief}
    />
  );
}
