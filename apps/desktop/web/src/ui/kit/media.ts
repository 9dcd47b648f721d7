import { useSyncExternalStore } from "react";
import { useServices } from "../context";

/** Whether a media query holds now; the view redraws when the answer changes. */
export function useMediaQuery(query: string): boolean {
  const { media } = useServices().env;
  return useSyncExternalStore(
    (listener) => media.subscribe(query, listener),
    () => media.matches(query),
  );
}
