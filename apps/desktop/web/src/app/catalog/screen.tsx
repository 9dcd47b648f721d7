import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const CatalogSection = onDemand(
  () => import("./CatalogSection"),
  "CatalogSection",
);

export const catalogScreens: Screen[] = [
  { section: "catalog", render: (c) => <CatalogSection shell={c.shell} /> },
];
