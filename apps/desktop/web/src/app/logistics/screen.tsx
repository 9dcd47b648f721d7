import { onDemand } from "../kit/onDemand";
import { type Screen, opsSnapshot } from "../screen";
import { registerLogisticsSearch } from "./searchSource";

const LogisticsSection = onDemand(
  () => import("./LogisticsSection"),
  "LogisticsSection",
);

export const logisticsScreen: Screen = {
  section: "logistics",
  modes: { operations: 3, command: 6 },
  fullWidth: true,
  render: (c) => <LogisticsSection shell={c.shell} focus={c.focus.logistics} />,
  palette: (source) => registerLogisticsSearch(() => opsSnapshot(source)),
};
