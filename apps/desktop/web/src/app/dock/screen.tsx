import { onDemand } from "../kit/onDemand";
import { type Screen, opsSnapshot } from "../screen";
import { registerDockPalette } from "./palette";

const DockSection = onDemand(() => import("./DockSection"), "DockSection");
const StatusView = onDemand(
  () => import("../../ui/dock/StatusView"),
  "StatusView",
);

export const dockScreen: Screen = {
  section: "dock",
  modes: { standard: 1, operations: 1, command: 1, admin: 1 },
  everyday: true,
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
};

export const statusScreen: Screen = {
  section: "status",
  modes: { admin: 2 },
  everyday: true,
  needs: "nothing",
  render: () => <StatusView />,
};
