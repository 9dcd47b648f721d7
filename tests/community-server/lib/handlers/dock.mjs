// dock.snapshot: the member's dock, assembled from the server's data, or the
// fixed answer a test seeded.
import { assembleDock } from "../state/dock.mjs";

export const methods = {
  "dock.snapshot": (_, { store, account }) => {
    const fixed = store.loads["dock.snapshot"];
    if (fixed)
      return {
        ...structuredClone(fixed),
        viewerId: account.id,
        opsSeq: store.ops.seq,
      };
    return assembleDock(store, account);
  },
};
