import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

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
  },
];
