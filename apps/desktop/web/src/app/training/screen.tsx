import { onDemand } from "../kit/onDemand";
import { type Screen, opsSnapshot } from "../screen";
import { registerQualificationSearch } from "./searchSource";

const TrainingSection = onDemand(
  () => import("./TrainingSection"),
  "TrainingSection",
);

export const trainingScreen: Screen = {
  section: "training",
  modes: { command: 9 },
  fullWidth: true,
  render: (c) => (
    <TrainingSection
      shell={c.shell}
      focus={c.focus.training}
      onOpenDebrief={(operationId) =>
        c.host.openOperation(operationId, "debrief")
      }
    />
  ),
  palette: (source) => registerQualificationSearch(() => opsSnapshot(source)),
};
