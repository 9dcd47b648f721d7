import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const TrainingSection = onDemand(
  () => import("./TrainingSection"),
  "TrainingSection",
);

export const trainingScreens: Screen[] = [
  {
    section: "training",
    render: (c) => (
      <TrainingSection
        shell={c.shell}
        focus={c.focus.training}
        onOpenDebrief={(operationId) =>
          c.host.openOperation(operationId, "debrief")
        }
      />
    ),
  },
];
