import { onDemand } from "../kit/onDemand";
import { type Screen, opsSnapshot } from "../screen";
import { registerOpsPalette } from "./palette";

const OpsSection = onDemand(() => import("./OpsSection"), "OpsSection");

export const opsScreen: Screen = {
  section: "operations",
  modes: { standard: 2, operations: 2, command: 2, admin: 9 },
  everyday: true,
  fullWidth: true,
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
  palette: (source) =>
    registerOpsPalette(() => opsSnapshot(source), source.host),
};
