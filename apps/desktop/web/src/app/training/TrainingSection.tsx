import { useCallback } from "react";
import { useI18n } from "../../ui/context";
import { TrainingPage } from "../../ui/training/TrainingPage";
import type { ServerShell } from "../server/shell";
import { shownName } from "../../base/kit/identity";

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
  const { t } = useI18n();
  const connection = shell.view?.connection ?? null;
  const subscribe = useCallback(
    (listener: () => void) =>
      connection ? connection.subscribe(listener) : () => {},
    [connection],
  );
  if (!connection) return null;
  const selfId = connection.selfId();
  const nameOf = (id: string) =>
    id === selfId ? t("common.you") : shownName(connection.displayNameOf(id));
  return (
    <TrainingPage
      client={connection.training}
      ops={connection.ops}
      subscribe={subscribe}
      online={shell.conn.state === "online"}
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
