import { useEffect, useMemo, useState } from "react";
import {
  type OverlayLook,
  overlayAppearanceFor,
} from "../../base/appearance/appearance";
import { OverlayBridgeClient } from "../../base/devices/overlayClient";
import {
  type PageState,
  initialPageState,
  mergeState,
} from "../../base/overlay/page";
import { applyAppearanceTo } from "../../platform/document";
import { useServices } from "../../ui/context";
import {
  type OverlayBridgeView,
  OverlayApp,
} from "../../ui/overlay/OverlayApp";

const LIGHT = "(prefers-color-scheme: light)";

const snapshot = (c: OverlayBridgeClient): OverlayBridgeView => ({
  state: c.state,
  context: c.context,
  deck: c.deck,
  lastOutcome: c.lastOutcome,
  pressing: c.pressing,
});

/**
 * The overlay window's page: the state the main window publishes, and its own
 * device connection to the bridge, replaced on every new pairing.
 */
export function OverlayRoot() {
  const { host, env } = useServices();
  const [state, setState] = useState<PageState>(initialPageState);
  const [bridge, setBridge] = useState<OverlayBridgeView | null>(null);
  const [client, setClient] = useState<OverlayBridgeClient | null>(null);

  useEffect(() => {
    let current: OverlayBridgeClient | null = null;
    let inUse = "";
    const stopState = host.listen("overlay://state", (payload) =>
      setState((s) => mergeState(s, payload)),
    );
    const stopPair = host.listen("overlay://pair", (payload) => {
      const p = (payload ?? {}) as { endpoint?: unknown; code?: unknown };
      if (typeof p.endpoint !== "string" || typeof p.code !== "string") return;
      if (p.endpoint === "" || p.code === "") return;
      // The main window sends its pairing again when this page says it has
      // loaded, and this page may have had it already. Its code is good for
      // one pairing only: a second connection with it would be refused, and
      // would keep retrying in place of the one that paired.
      const key = JSON.stringify([p.endpoint, p.code]);
      if (key === inUse) return;
      inUse = key;
      current?.disconnect();
      const next = new OverlayBridgeClient({
        timers: env.clock,
        now: () => env.clock.now(),
        onChange: () => {
          if (current === next) setBridge(snapshot(next));
        },
      });
      current = next;
      setClient(next);
      next.connect(p.endpoint, p.code);
    });
    return () => {
      stopState();
      stopPair();
      current?.disconnect();
      current = null;
    };
  }, [host, env]);

  // The main window sends the theme selection; "system" is resolved here,
  // against this window's own view of the system's colour preference.
  const look = state.appearance as OverlayLook | null;
  const lookKey = useMemo(() => JSON.stringify(look), [look]);
  const [prefersLight, setPrefersLight] = useState(() =>
    env.media.matches(LIGHT),
  );
  useEffect(
    () =>
      env.media.subscribe(LIGHT, () =>
        setPrefersLight(env.media.matches(LIGHT)),
      ),
    [env],
  );
  useEffect(() => {
    if (!look || typeof look !== "object") return;
    applyAppearanceTo(
      document.documentElement,
      overlayAppearanceFor(look, prefersLight),
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lookKey, prefersLight]);

  return (
    <OverlayApp
      state={state}
      bridge={bridge}
      onPress={(action) => void client?.press(action)}
      onEmit={(event, payload) =>
        void host.emit(event, payload).catch(() => {})
      }
      onHitRegion={(cssW, rects) =>
        void host
          .invoke("overlay_set_hit_region", { cssW, rects })
          .catch(() => {})
      }
      onStartDrag={() =>
        void host
          .window("overlay")
          .startDragging()
          .catch(() => {})
      }
    />
  );
}
