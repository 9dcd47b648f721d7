import type { PageStart } from "./app/pageServices";
import type { HostBridge } from "./platform/host/bridge";

/** What the main window sends the overlay while it may still be hidden. */
const HELD = ["overlay://state", "overlay://pair"];

/**
 * The overlay window's page. Its window opens hidden at start, and most
 * players never enable the overlay, so until it is first shown the page is
 * only an empty surface that keeps what the main window sends; its views,
 * styles and texts load when the window shows or a device pairing arrives.
 */
export function start(p: PageStart): void {
  const doc = p.document;
  doc.documentElement.dataset.surface = "overlay";
  const surface = doc.createElement("div");
  surface.className = "cv-overlay-surface";
  surface.dataset.testid = "overlay-surface";
  surface.setAttribute("role", "region");
  surface.setAttribute("aria-label", "Corvalen overlay");
  p.mount.replaceChildren(surface);

  const held = heldEvents(p.host);
  let loading = false;
  const load = () => {
    if (loading) return;
    loading = true;
    doc.removeEventListener("visibilitychange", onVisibility);
    void import("./overlaySurfacePage").then((m) =>
      m.start({ ...p, host: held.host }),
    );
  };
  const onVisibility = () => {
    if (doc.visibilityState === "visible") load();
  };
  held.onPair = load;
  doc.addEventListener("visibilitychange", onVisibility);
  onVisibility();
  // After its listeners, which the host registers first: the main window
  // sends again what it sent before this page listened.
  void p.host.emit("overlay://ready", {}).catch(() => {});
}

/**
 * Listens to the overlay's events from the start and hands them on to the
 * surface's listeners once it is there: the state merged as the surface
 * merges it, the latest pairing; each new listener gets them at once.
 */
export function heldEvents(host: HostBridge) {
  let state: Record<string, unknown> | null = null;
  let pair: { payload: unknown } | null = null;
  const handlers = new Map(
    HELD.map((e) => [e, new Set<(p: unknown) => void>()]),
  );
  const out = {
    onPair: () => {},
    host: new Proxy(host, {
      get(target, key) {
        if (key === "listen")
          return (event: string, handler: (payload: unknown) => void) => {
            const set = handlers.get(event);
            if (!set) return target.listen(event, handler);
            set.add(handler);
            if (event === "overlay://state" && state) handler(state);
            if (event === "overlay://pair" && pair) handler(pair.payload);
            return () => void set.delete(handler);
          };
        const value: unknown = Reflect.get(target, key, target);
        return typeof value === "function" ? value.bind(target) : value;
      },
    }),
  };
  host.listen("overlay://state", (payload) => {
    if (
      typeof payload === "object" &&
      payload !== null &&
      !Array.isArray(payload)
    )
      state = { ...state, ...(payload as Record<string, unknown>) };
    for (const h of handlers.get("overlay://state")!) h(payload);
  });
  host.listen("overlay://pair", (payload) => {
    pair = { payload };
    for (const h of handlers.get("overlay://pair")!) h(payload);
    out.onPair();
  });
  return out;
}
