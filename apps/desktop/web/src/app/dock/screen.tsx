import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const DockSection = onDemand(() => import("./DockSection"), "DockSection");
const StatusView = onDemand(
  () => import("../../ui/dock/StatusView"),
  "StatusView",
);

export const dockScreens: Screen[] = [
  {
    section: "dock",
    render: (c) => <DockSection shell={c.shell} host={c.host} />,
  },
  { section: "status", needs: "nothing", render: () => <StatusView /> },
];
