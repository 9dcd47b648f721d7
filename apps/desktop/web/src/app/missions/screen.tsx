import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const MissionsSection = onDemand(
  () => import("./MissionsSection"),
  "MissionsSection",
);
const ControlSection = onDemand(
  () => import("./MissionsSection"),
  "ControlSection",
);

export const missionsScreen: Screen = {
  section: "missions",
  modes: { standard: 4, operations: 5 },
  everyday: true,
  fullWidth: true,
  render: (c) => (
    <MissionsSection
      shell={c.shell}
      onOpenChannel={c.openChannel}
      focus={c.focus.missions}
    />
  ),
};

export const missionScreen: Screen = {
  section: "mission",
  modes: { command: 5 },
  render: (c) => <ControlSection shell={c.shell} />,
};
