import { useServices } from "../context";
import { useExternal } from "./store";

/** Whether a media query holds now; the view redraws when the answer changes. */
export function useMediaQuery(query: string): boolean {
  const { media } = useServices().env;
  return useExternal(
    (listener) => media.subscribe(query, listener),
    () => media.matches(query),
  );
}
