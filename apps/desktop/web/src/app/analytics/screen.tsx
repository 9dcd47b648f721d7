import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const AnalyticsSection = onDemand(
  () => import("./AnalyticsSection"),
  "AnalyticsSection",
);

export const analyticsScreens: Screen[] = [
  {
    section: "analytics",
    render: (c) => <AnalyticsSection shell={c.shell} />,
  },
];
