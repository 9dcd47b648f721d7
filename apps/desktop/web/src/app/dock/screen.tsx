import { onDemand } from "../kit/onDemand";
import { type Screen, opsSnapshot } from "../screen";
import { registerDockPalette } from "./palette";

const DockSection = onDemand(() => import("./DockSection"), "DockSection");
const StatusView = onDemand(
  () => import("../../ui/dock/StatusView"),
  "StatusView",
);

export const dockScreens: Screen[] = [
  {
    section: "dock",
    render: (c) => <DockSection shell={c.shell} host={c.host} />,
    palette: (source) =>
      registerDockPalette(
        () => {
          const c = source.connection();
          return c && c.dock.loaded ? c.dock.data : null;
        },
        () => opsSnapshot(source),
        source.connection,
        source.host,
      ),
  },
  { section: "status", needs: "nothing", render: () => <StatusView /> },
];
