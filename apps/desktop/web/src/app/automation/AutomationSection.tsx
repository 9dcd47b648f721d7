import { automationArea } from "../../base/server/areas";
import { capabilityChoices } from "../../base/automation/model";
import { AutomationPage } from "../../ui/automation/AutomationPage";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";

/** The automation section of the server's shell. */
export function AutomationSection({
  shell,
  onOpenOperation,
}: {
  shell: ServerShell;
  onOpenOperation(operationId: string): void;
}) {
  const { connection, subscribe, online, nameOf } = useOrgSection(shell);
  if (!connection) return null;
  return (
    <AutomationPage
      client={connection.area(automationArea)}
      subscribe={subscribe}
      online={online}
      allowed={connection.hasCapability("manageOperations")}
      capabilities={capabilityChoices(
        connection.roles(),
        connection.capabilities(),
        "",
      )}
      nameOf={nameOf}
      onOpenOperation={onOpenOperation}
    />
  );
}
