import { useCallback } from "react";
import { AutomationPage } from "../../ui/automation/AutomationPage";
import { useI18n } from "../../ui/context";
import type { ServerShell } from "../server/shell";
import { shownName } from "../../base/kit/identity";

/** The automation section of the server's shell. */
export function AutomationSection({
  shell,
  onOpenOperation,
}: {
  shell: ServerShell;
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
    <AutomationPage
      client={connection.automation}
      subscribe={subscribe}
      online={shell.conn.state === "online"}
      allowed={connection.hasCapability("manageOperations")}
      nameOf={(id) =>
        id === selfId
          ? t("common.you")
          : shownName(connection.displayNameOf(id))
      }
      onOpenOperation={onOpenOperation}
    />
  );
}
