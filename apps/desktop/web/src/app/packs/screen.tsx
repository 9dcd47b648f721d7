import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const PacksSection = onDemand(() => import("./PacksSection"), "PacksSection");

export const packsScreens: Screen[] = [
  { section: "packs", render: (c) => <PacksSection shell={c.shell} /> },
];
