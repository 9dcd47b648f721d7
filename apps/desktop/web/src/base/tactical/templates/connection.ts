/**
 * The board store as a template run sees it: each request goes the ordinary
 * way (offline refusal, prediction, notices) and answers its result, or null
 * when it had none, so the run can stop at the first step that did not land.
 */
import { fullMethod, tacticalParams } from "../methods";
import type { TacticalStore } from "../store";
import type { TemplateConnection } from "./instantiate";

export function storeConnection(store: TacticalStore): TemplateConnection {
  return {
    async request(method, args) {
      const full = fullMethod(method);
      if (store.tacticalOfflineRejected(full)) return null;
      try {
        return (
          (await store.tacRequest(full, tacticalParams(method, args))) ?? null
        );
      } catch {
        return null;
      }
    },
  };
}
