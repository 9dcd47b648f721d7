import { labelOf } from "../../base/i18n/label";
import { listOf } from "../../base/knowledge/model";
import {
  type SearchCandidate,
  registerSearchSource,
} from "../../base/palette/search";

/**
 * Knowledge documents that are not archived in the palette's search; a hit
 * opens the document. `list` is the knowledge client's last list answer.
 * Returns the function that removes the source.
 */
export function registerKnowledgeSearch(list: () => unknown): () => void {
  return registerSearchSource("knowledge", (t) =>
    listOf(list())
      .docs.filter((d) => d.id && d.status !== "archived")
      .map((d): SearchCandidate => ({
        id: `knowledge:${d.id}`,
        kind: "knowledge",
        title: d.title,
        subtitle: [
          labelOf(t, "kb.kind.", d.kind),
          labelOf(t, "kb.status.", d.status),
          d.summary,
        ]
          .filter(Boolean)
          .join(" · "),
        freshness: d.updatedAt,
        action: { kind: "openKnowledge", docId: d.id },
        texts: [d.title, d.summary, ...d.tags],
      })),
  );
}
