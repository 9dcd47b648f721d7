import { useExternal } from "../kit/store";

const read = () => document.documentElement.dataset.theme === "light";

function subscribe(changed: () => void): () => void {
  const watch = new MutationObserver(changed);
  watch.observe(document.documentElement, { attributeFilter: ["data-theme"] });
  return () => watch.disconnect();
}

/** Whether the page wears a light look now, following every change of it. */
export const useLightLook = (): boolean => useExternal(subscribe, read);
