import {
  type DependencyList,
  type EffectCallback,
  useEffect,
  useRef,
} from "react";

/**
 * Runs `effect` after the first render and after each render in which one of
 * `keys` changed, with that render's values; its cleanup runs before the next
 * run and on unmount. For work that must follow a few values only (a focus
 * request's nonce, the snapshot's seq) while reading whatever else is current,
 * such as the latest callbacks of the props.
 */
export function useEffectOn(keys: DependencyList, effect: EffectCallback) {
  const latest = useRef(effect);
  // Declared first, so it runs before the keyed effect of the same render.
  useEffect(() => {
    latest.current = effect;
  });
  // The effect is read through `latest`; `keys` are what it runs on.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useEffect(() => latest.current(), keys);
}
