import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";
import { registerKnowledgeSearch } from "./searchSource";

const KnowledgeSection = onDemand(
  () => import("./KnowledgeSection"),
  "KnowledgeSection",
);

export const knowledgeScreen: Screen = {
  section: "knowledge",
  modes: { command: 8 },
  fullWidth: true,
  render: (c) => (
    <KnowledgeSection
      shell={c.shell}
      focus={c.focus.knowledge}
      onOpenOperation={(operationId) =>
        c.host.openOperation(operationId, "roster")
      }
    />
  ),
  palette: (source) =>
    registerKnowledgeSearch(() => source.connection()?.knowledge.data),
};
