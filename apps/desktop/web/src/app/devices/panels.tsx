import {
  type ReactNode,
  useCallback,
  useEffect,
  useMemo,
  useState,
} from "react";
import { ReportClient, draftIdAt } from "../../base/reports/client";
import type { ServerConnection } from "../../base/connection/connection";
import type { Settings } from "../../base/settings/record";
import { useServices } from "../../ui/context";
import { useLinkState } from "../../ui/server/useConnection";
import { useGames } from "./useGames";
import { reportPort } from "../../platform/host/ports";
import { DevicesPanel, GamesPanel, ReportPanel } from "../lazySections";

const none = () => () => {};

/**
 * The settings panels of paired devices, registered games and bug reports,
 * with what keeps running behind them for the whole main window: game
 * detection with the shared activity, and sending queued reports.
 */
export function useDeviceSpecials(
  connection: ServerConnection | null,
  settings: Settings,
  saveSettings: (patch: Partial<Settings>) => void,
  section: string,
): Record<string, () => ReactNode> {
  const { host, env, translator } = useServices();
  const online = useLinkState(connection).state === "online";
  const games = useGames(host, env.clock, settings, connection, online);

  const reports = useMemo(
    () =>
      new ReportClient(host.isDesktop ? reportPort(host) : null, translator.t),
    [host, translator],
  );
  const [draftId, setDraftId] = useState(() => draftIdAt(env.clock.now()));
  const [delivery, setDelivery] = useState(false);
  useEffect(() => {
    let live = true;
    void reports.deliveryConfigured().then((configured) => {
      if (!live) return;
      setDelivery(configured);
      if (configured) void reports.sendQueued();
    });
    return () => {
      live = false;
    };
  }, [reports]);

  const subscribe = useCallback(
    (listener: () => void) =>
      connection ? connection.subscribe(listener) : none(),
    [connection],
  );

  return {
    bridgeDevices: () => (
      <DevicesPanel
        manager={connection?.bridge ?? null}
        subscribe={subscribe}
        online={online}
      />
    ),
    registeredGames: () => (
      <GamesPanel settings={settings} onSave={saveSettings} view={games} />
    ),
    reportBug: () => (
      <ReportPanel
        client={reports}
        draftId={draftId}
        deliveryConfigured={delivery}
        subsystem={section}
        fileAddress={(path) => host.fileAddress(path)}
        chooseExportPath={async (suggested) => {
          const chosen = await host.invokeRaw("plugin:dialog|save", {
            options: { defaultPath: suggested },
          });
          return typeof chosen === "string" && chosen ? chosen : null;
        }}
        onNewDraft={() => setDraftId(draftIdAt(env.clock.now()))}
      />
    ),
  };
}
