import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const AnalyticsSection = onDemand(
  () => import("./AnalyticsSection"),
  "AnalyticsSection",
);

export const analyticsScreen: Screen = {
  section: "analytics",
  modes: { command: 10, admin: 4 },
  capability: "manageOperations",
  render: (c) => <AnalyticsSection shell={c.shell} />,
};
