import type { RawInputEvent } from "../../base/overlay/inputRouter";
import type {
  ForegroundSnapshot,
  OverlayHost,
  RawInputStatus,
  RestoreReport,
  TakeReport,
} from "../../base/overlay/host";
import { monitorInfos } from "../../base/overlay/settings";
import type { HostBridge } from "../../platform/host/bridge";

const obj = (v: unknown): Record<string, unknown> =>
  typeof v === "object" && v !== null ? (v as Record<string, unknown>) : {};

/** The overlay controller's host: the overlay window, the overlay commands and events. */
export function overlayHostOver(host: HostBridge): OverlayHost {
  const win = host.window("overlay");
  let hotkeyStop: (() => void) | null = null;
  const snapshot = async (): Promise<ForegroundSnapshot> => {
    try {
      const r = obj(await host.invoke("overlay_previous_has_foreground"));
      return {
        previousHasForeground: r.previousHasForeground === true,
        overlayHasForeground: r.overlayHasForeground === true,
        cursorTarget: {
          ...obj(r.cursorTarget),
          relation: String(obj(r.cursorTarget).relation ?? ""),
        },
      };
    } catch {
      return {
        previousHasForeground: false,
        overlayHasForeground: false,
        cursorTarget: { relation: "" },
      };
    }
  };
  return {
    monitors: async () => monitorInfos(await host.monitors()),
    isVisible: () => win.isVisible(),
    show: () => win.show(),
    hide: () => win.hide(),
    setAlwaysOnTop: (flag) => win.setAlwaysOnTop(flag),
    setIgnoreCursorEvents: (flag) => win.setIgnoreCursorEvents(flag),
    setRect: async ({ x, y, width, height }) => {
      await win.setPosition({ x, y });
      await win.setSize({ width, height });
    },
    outerRect: async () => {
      const [p, s] = await Promise.all([win.outerPosition(), win.outerSize()]);
      return { x: p.x, y: p.y, width: s.width, height: s.height };
    },
    hasForeground: async () => {
      try {
        return (await host.invoke("overlay_has_foreground")) === true;
      } catch {
        return false;
      }
    },
    previousHasForeground: async () => (await snapshot()).previousHasForeground,
    foregroundSnapshot: snapshot,
    takeForeground: async () =>
      obj(await host.invoke("overlay_take_foreground")) as TakeReport,
    restoreForeground: async (reason) =>
      obj(
        await host.invoke("overlay_restore_foreground", { reason }),
      ) as RestoreReport,
    publish: (state) => host.emit("overlay://state", state),
    pair: (pairing) => host.emit("overlay://pair", pairing),
    bindHotkey: async (text, callback) => {
      await host.invoke("overlay_set_hotkey", { accelerator: text });
      hotkeyStop?.();
      hotkeyStop = host.listen("overlay://hotkey", (payload) =>
        callback(obj(payload).pressed === true),
      );
    },
    unbindHotkey: async () => {
      hotkeyStop?.();
      hotkeyStop = null;
      await host.invoke("overlay_clear_hotkey");
    },
    startRawInput: async () =>
      obj(await host.invoke("overlay_input_start")) as RawInputStatus,
    rawInputStatus: async () =>
      obj(await host.invoke("overlay_input_status")) as RawInputStatus,
    reinitRawInput: async () =>
      obj(await host.invoke("overlay_input_reinit")) as RawInputStatus,
    listenRawInput: (callback) =>
      host.listen("overlay://raw-input", (payload) =>
        callback(payload as RawInputEvent),
      ),
  };
}
