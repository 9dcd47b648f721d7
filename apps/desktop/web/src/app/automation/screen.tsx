import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const AutomationSection = onDemand(
  () => import("./AutomationSection"),
  "AutomationSection",
);

export const automationScreen: Screen = {
  section: "automation",
  modes: { command: 11, admin: 5 },
  capability: "manageOperations",
  fullWidth: true,
  render: (c) => (
    <AutomationSection
      shell={c.shell}
      onOpenOperation={(operationId) =>
        c.host.openOperation(operationId, "roster")
      }
    />
  ),
};
