import { knowledgeArea } from "../../base/server/areas";
import {
  type KnowledgeFocus,
  KnowledgePage,
} from "../../ui/knowledge/KnowledgePage";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";

/** The knowledge section of the server's shell. */
export function KnowledgeSection({
  shell,
  focus,
  onOpenOperation,
}: {
  shell: ServerShell;
  focus?: KnowledgeFocus | null;
  onOpenOperation(operationId: string): void;
}) {
  const { connection, subscribe, online, selfId, nameOf } =
    useOrgSection(shell);
  if (!connection) return null;
  return (
    <KnowledgePage
      client={connection.area(knowledgeArea)}
      subscribe={subscribe}
      online={online}
      selfId={selfId}
      selfName={shell.userName || null}
      isManager={connection.hasCapability("manageOperations")}
      nameOf={nameOf}
      focus={focus}
      onOpenOperation={onOpenOperation}
    />
  );
}
