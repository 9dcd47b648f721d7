import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const PacksSection = onDemand(() => import("./PacksSection"), "PacksSection");

export const packsScreen: Screen = {
  section: "packs",
  modes: { command: 12, admin: 6 },
  capability: "manageOperations",
  render: (c) => <PacksSection shell={c.shell} />,
};
