import { onDemand } from "../kit/onDemand";
import { registerTacticalPalette } from "../../base/tactical/actions/palette";
import type { Screen } from "../screen";

const TacticalSection = onDemand(
  () => import("./TacticalSection"),
  "TacticalSection",
);

export const tacticalScreen: Screen = {
  section: "tactical",
  modes: { operations: 6, command: 4 },
  everyday: true,
  fullWidth: true,
  // The boards draw from the last state while the link comes back.
  needs: "connection",
  render: (c) => (
    <TacticalSection
      shell={c.shell}
      settings={c.settings}
      focus={c.focus.tactical}
      onOpenOperations={() => c.host.navigate("operations")}
      onOpenChannel={c.openChannel}
    />
  ),
  palette: () => registerTacticalPalette(),
  keys: { tactical: (host) => host.navigate("tactical") },
};
