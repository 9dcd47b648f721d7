import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const CatalogSection = onDemand(
  () => import("./CatalogSection"),
  "CatalogSection",
);

export const catalogScreen: Screen = {
  section: "catalog",
  modes: { command: 7, admin: 3 },
  render: (c) => <CatalogSection shell={c.shell} />,
};
