import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const OpsSection = onDemand(() => import("./OpsSection"), "OpsSection");

export const opsScreens: Screen[] = [
  {
    section: "operations",
    render: (c) => (
      <OpsSection
        shell={c.shell}
        onOpenChannel={c.openChannel}
        onOpenTactical={() => c.host.navigate("tactical")}
        focus={c.focus.operations}
        onOpenKnowledge={c.host.openKnowledge}
        onOpenTraining={c.host.openTraining}
      />
    ),
  },
];
