import type { OpsSnapshot } from "../../base/ops/snapshot";
import {
  type SearchCandidate,
  registerSearchSource,
} from "../../base/palette/search";

const text = (v: unknown) => (typeof v === "string" ? v : "");

/**
 * The community's qualifications in the palette's search; a hit opens the
 * user's profile, where qualifications are shown. Returns the function that
 * removes the source.
 */
export function registerQualificationSearch(
  snapshot: () => OpsSnapshot | null,
): () => void {
  return registerSearchSource("qualification", () =>
    (snapshot()?.qualifications ?? [])
      .filter((q) => text(q.id))
      .map((q): SearchCandidate => ({
        id: `qualification:${text(q.id)}`,
        kind: "qualification",
        title: text(q.name),
        subtitle: text(q.description),
        freshness: "",
        action: { kind: "openProfile" },
        texts: [text(q.name), text(q.description)],
      })),
  );
}
