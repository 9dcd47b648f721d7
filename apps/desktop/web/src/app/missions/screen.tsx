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

export const missionsScreens: Screen[] = [
  {
    section: "missions",
    render: (c) => (
      <MissionsSection
        shell={c.shell}
        onOpenChannel={c.openChannel}
        focus={c.focus.missions}
      />
    ),
  },
  { section: "mission", render: (c) => <ControlSection shell={c.shell} /> },
];
