import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const AutomationSection = onDemand(
  () => import("./AutomationSection"),
  "AutomationSection",
);

export const automationScreens: Screen[] = [
  {
    section: "automation",
    render: (c) => (
      <AutomationSection
        shell={c.shell}
        onOpenOperation={(operationId) =>
          c.host.openOperation(operationId, "roster")
        }
      />
    ),
  },
];
