import { onDemand } from "../kit/onDemand";
import { type Screen, opsSnapshot } from "../screen";
import { registerLogisticsSearch } from "./searchSource";

const LogisticsSection = onDemand(
  () => import("./LogisticsSection"),
  "LogisticsSection",
);

export const logisticsScreens: Screen[] = [
  {
    section: "logistics",
    render: (c) => (
      <LogisticsSection shell={c.shell} focus={c.focus.logistics} />
    ),
    palette: (source) => registerLogisticsSearch(() => opsSnapshot(source)),
  },
];
