import { type ReactNode, useEffect, useReducer, useRef, useState } from "react";
import type { OverlayLook } from "../../base/appearance/appearance";
import type { OverlayController } from "../../base/overlay/controller";
import { pairOverlay } from "../../base/overlay/pairing";
import {
  failureState,
  primaryAction,
  quickTicket,
  refusalOf,
} from "../../base/overlay/quickAction";
import type { ServerConnection } from "../../base/connection/connection";
import type { Settings } from "../../base/settings/record";
import { useI18n, useServices } from "../../ui/context";
import { useKeybindHandlers } from "../../ui/keybinds/context";
import { positionReporter } from "../ops/field";
import { OverlayPanel, moduleOnDemand } from "../lazySections";
import { shownName } from "../../base/kit/identity";
import { memberName as radarName } from "../../base/tactical/radar/labels";
import { afterStart } from "../afterStart";
import { failureText } from "../../base/errorText";

declare global {
  interface Window {
    corvalenDiagnostics?: unknown;
  }
}

const LIST_RETRY_MS = 10_000;

/** The controller's code, fetched once the host says there is an overlay window. */
const overlayCode = moduleOnDemand(() => import("./overlayCode"));

const lookOf = (s: Settings): OverlayLook => ({
  theme: s.theme,
  preset: s.themePreset,
  accent: s.accent,
  highContrast: s.highContrast,
  reducedMotion: s.reducedMotion,
  reducedColor: s.reducedColor,
  reducedTransparency: s.reducedTransparency,
  colorVision: s.colorVision,
});

/**
 * The game overlay as the main window runs it: the controller (only in the
 * desktop program with an overlay window), its events, pairing with the
 * bridge, the quick action, Escape, the diagnostics hook and the panel.
 */
export function useOverlay(
  connection: ServerConnection | null,
  settings: Settings,
): {
  controller: OverlayController | null;
  specials: Record<string, () => ReactNode>;
} {
  const { host, env } = useServices();
  const { t } = useI18n();
  const [controller, setController] = useState<OverlayController | null>(null);
  const [monitors, setMonitors] = useState<string[]>([]);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const conn = useRef(connection);
  conn.current = connection;

  useEffect(() => {
    if (!host.isDesktop) return;
    let alive = true;
    let c: OverlayController | null = null;
    const stops: (() => void)[] = [];
    // The overlay's page loads when the host is first asked about the
    // overlay, so not before the main window's own start is done. A page
    // that loads after the controller has sent it something (or loads
    // again) says so and is sent it again.
    stops.push(host.listen("overlay://ready", () => void c?.pageReady()));
    void (async () => {
      await afterStart();
      if (!alive) return;
      let available: boolean;
      try {
        available = (await host.invoke("overlay_available")) === true;
      } catch {
        available = false;
      }
      if (!alive || !available) return;
      const code = await overlayCode.load();
      if (!alive) return;
      const ohost = code.overlayHostOver(host);
      const made = new code.OverlayController({
        host: ohost,
        storage: env.storage,
        clock: env.clock,
      });
      c = made;
      made.onChange = redraw;
      // Raw input is read once the overlay first runs, not for every start
      // of the program.
      let attached = false;
      made.onStarted = () => {
        if (!attached) {
          attached = true;
          void made.attachRawInput();
        }
        void pairWith(made, conn.current);
      };
      const hook = Object.freeze({
        schemaVersion: 1,
        overlay: () => made.sampleDiagnostics(),
      });
      Object.defineProperty(window, "corvalenDiagnostics", {
        value: hook,
        enumerable: false,
        writable: false,
        configurable: true,
      });
      stops.push(() => {
        if (window.corvalenDiagnostics === hook)
          delete window.corvalenDiagnostics;
      });
      setController(made);
      ohost
        .monitors()
        .then((list) => alive && setMonitors(list.map((m) => m.name)))
        .catch(() => {});
      stops.push(
        host.listen("overlay://escape", () => void made.escapeRecover()),
        // The overlay's quick action button does what the quick-action key does.
        host.listen("overlay://quick", () => made.onQuickAction()),
        host.listen(
          "overlay://close",
          () => void made.dismiss("overlay-button"),
        ),
        host.listen(
          "overlay://layout",
          (p) =>
            void made.finishLayoutEdit(
              (p as { action?: unknown } | null)?.action === "done"
                ? "done"
                : "cancel",
            ),
        ),
      );
      if (alive && made.settings.enabled) await made.start();
    })();
    return () => {
      alive = false;
      for (const stop of stops) stop();
      if (c) {
        const closing = c;
        void closing.detachRawInput();
        void closing.stop();
        closing.dispose();
        const bridge = conn.current?.bridge;
        if (bridge)
          for (const d of bridge.status.devices)
            if (d.deviceKind === "overlay" && !d.revoked)
              void bridge.revoke(d.deviceId);
      }
      setController(null);
    };
  }, [host, env]);

  // A new bridge manager (a new connection) pairs the running overlay again.
  useEffect(() => {
    if (controller?.running && connection)
      void pairWith(controller, connection);
  }, [controller, connection]);

  useEffect(() => {
    controller?.setStreamerMode(settings.streamerMode);
  }, [controller, settings.streamerMode]);
  const look = JSON.stringify(lookOf(settings));
  useEffect(() => {
    controller?.setAppearance(JSON.parse(look));
  }, [controller, look]);

  // The radar picture: the positions members publish in the current
  // operation, rebuilt on every change and once a second so ages and stale
  // rows move on.
  useEffect(() => {
    if (!controller) return;
    if (!connection) {
      controller.setRadar(null, env.clock.now());
      return;
    }
    // A controller is only made once its code is in.
    const { RadarFeed, radarOperation } = overlayCode.now()!;
    const feed = new RadarFeed();
    let alive = true;
    let listing = false;
    let retryAt = 0;
    let wasOnline = false;
    const rebuild = () => {
      if (!alive) return;
      // Pushes missed while offline are made good by listing again.
      const online = connection.state === "online";
      if (online && !wasOnline) feed.needsList = true;
      wasOnline = online;
      const data = connection.ops.data;
      const selfId = connection.selfId();
      const share = positionReporter.snapshot();
      feed.bind(radarOperation(data, selfId, share.operationId));
      const opId = feed.operationId;
      if (
        opId &&
        feed.needsList &&
        !listing &&
        online &&
        env.clock.now() >= retryAt
      ) {
        listing = true;
        connection.ops
          .call("position.list", { operationId: opId })
          .then((answer) => {
            listing = false;
            feed.load(answer, env.clock.now());
            rebuild();
          })
          // A refused or failed list is asked again a little later.
          .catch(() => {
            listing = false;
            retryAt = env.clock.now() + LIST_RETRY_MS;
          });
      }
      const callsigns = new Map(
        data.participations
          .filter((p) => p.operationId === opId && p.callsign)
          .map((p) => [p.accountId, p.callsign]),
      );
      controller.setRadar(
        feed.picture({
          operationName: (opId && connection.ops.operation(opId)?.name) || "",
          selfId,
          sharing:
            share.operationId === opId
              ? { enabled: share.enabled, paused: share.paused }
              : undefined,
          rangeM: share.rangeM,
          headingUp: share.headingUp,
          // A contact with no callsign and no known name reads as the
          // radar's short tag, as on the board's radar.
          nameOf: (id) =>
            callsigns.get(id) ??
            radarName(id, shownName(connection.displayNameOf(id) ?? "")),
          now: env.clock.now(),
        }),
        env.clock.now(),
      );
    };
    rebuild();
    const stops = [
      connection.subscribe(rebuild),
      positionReporter.subscribe(rebuild),
      connection.onPositionUpdate((update) => {
        feed.apply(update);
        rebuild();
      }),
    ];
    const tick = env.clock.setInterval(rebuild, 1000);
    return () => {
      alive = false;
      env.clock.clearInterval(tick);
      for (const stop of stops) stop();
    };
  }, [controller, connection, env]);

  // A snapshot the bridge refused leaves the overlay on an older one; the
  // overlay says so rather than showing that as current.
  useEffect(() => {
    if (!controller) return;
    if (!connection) {
      controller.setSnapshotRefused(false);
      return;
    }
    const follow = () =>
      controller.setSnapshotRefused(connection.bridge.publishRefusal !== null);
    follow();
    return connection.subscribe(follow);
  }, [controller, connection]);

  // The quick action follows the offered actions of the connection.
  useEffect(() => {
    if (!controller || !connection) {
      controller?.setQuickAction("", "no-primary");
      return;
    }
    const { actionLabel } = overlayCode.now()!;
    const follow = () => {
      const primary = primaryAction(connection.quickActions.data.actions);
      controller.setQuickAction(
        primary ? actionLabel(primary, t) : "",
        refusalOf(primary),
      );
    };
    follow();
    return connection.subscribe(follow);
  }, [controller, connection, t]);

  useEffect(() => {
    if (!controller) return;
    const { actionLabel } = overlayCode.now()!;
    controller.onQuickAction = () => {
      const c = conn.current;
      const actions = c?.quickActions.data.actions ?? [];
      const primary = primaryAction(actions);
      const refusal = refusalOf(primary);
      const label = primary ? actionLabel(primary, t) : "";
      const base = { actionId: primary?.id ?? "", labelAtDispatch: label };
      if (refusal !== "") {
        controller.beginQuickAction({
          ...base,
          ticket: "",
          state: "refused",
          message: refusal,
        });
        return;
      }
      if (!c || c.state !== "online" || !primary) {
        controller.beginQuickAction({
          ...base,
          ticket: "",
          state: "offline",
          message: "",
        });
        return;
      }
      const ticket = quickTicket(primary, env.clock.now(), env.random);
      controller.beginQuickAction({
        ...base,
        ticket,
        state: "sending",
        message: "",
      });
      c.quickActions.press(primary).then(
        () => controller.resolveQuickAction(ticket, { state: "success" }),
        (e: unknown) =>
          controller.resolveQuickAction(ticket, {
            state: failureState(e),
            message: failureText(e),
          }),
      );
    };
  }, [controller, env, t]);

  // Escape gives the cursor back (or ends a capture or layout editing) first.
  useKeybindHandlers(
    controller?.needsEscapeRecovery
      ? { "close-overlay": () => void controller.escapeRecover() }
      : {},
    ["overlay"],
    { capture: true },
  );

  return {
    controller,
    specials: {
      gameOverlay: () => (
        <OverlayPanel
          controller={controller}
          monitors={monitors}
          copy={(text) => env.clipboard.writeText(text)}
        />
      ),
    },
  };
}

async function pairWith(
  controller: OverlayController,
  connection: ServerConnection | null,
): Promise<void> {
  if (!connection) return;
  const result = await pairOverlay(
    connection.bridge,
    controller.settings.allowActions,
    (pairing) => controller.sendPairing(pairing),
  );
  if (result && "error" in result) controller.noteError(result.error);
}
