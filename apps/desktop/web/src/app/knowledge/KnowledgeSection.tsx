import { useCallback } from "react";
import { useI18n } from "../../ui/context";
import {
  type KnowledgeFocus,
  KnowledgePage,
} from "../../ui/knowledge/KnowledgePage";
import type { ServerShell } from "../server/shell";
import { shownName } from "../../base/kit/identity";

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
  const { t } = useI18n();
  const connection = shell.view?.connection ?? null;
  const subscribe = useCallback(
    (listener: () => void) =>
      connection ? connection.subscribe(listener) : () => {},
    [connection],
  );
  if (!connection) return null;
  const selfId = connection.selfId();
  return (
    <KnowledgePage
      client={connection.knowledge}
      subscribe={subscribe}
      online={shell.conn.state === "online"}
      selfId={selfId}
      selfName={shell.userName || null}
      isManager={connection.hasCapability("manageOperations")}
      nameOf={(id) =>
        id === selfId
          ? t("common.you")
          : shownName(connection.displayNameOf(id))
      }
      focus={focus}
      onOpenOperation={onOpenOperation}
    />
  );
}
