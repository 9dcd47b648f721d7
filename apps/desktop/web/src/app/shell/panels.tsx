/**
 * The settings' panels that belong to the shell's services (devices, games,
 * reports, the account, the overlay, voice, telemetry and the notification
 * sounds), by the name the settings page asks for them.
 */
import type { ReactNode } from "react";
import type { Section } from "../../base/root/sections";
import type { Settings } from "../../base/settings/record";
import type { ServerConnection } from "../../base/connection/connection";
import { useAccountPanels } from "../account/accountPanels";
import { useDeviceSpecials } from "../devices/panels";
import { HubSoundsPanel, TelemetryPanel } from "../lazySections";
import type { NotifyHub } from "../notify/hub";
import { telemetry } from "../ops/field";
import { useOverlay } from "../overlay/useOverlay";
import type { RootStore } from "../root/store";
import type { ServerShell } from "../server/shell";

type Panels = Record<string, () => ReactNode>;

export interface ServicePanels {
  devices: Panels;
  account: Panels;
  overlay: Panels;
}

/**
 * The services' own panels. Their hooks run whether or not the settings are
 * shown: the overlay and the games follow the connection all along.
 */
export function useServicePanels(
  server: ServerShell,
  store: RootStore,
  settings: Settings,
  section: Section,
): ServicePanels {
  const connection: ServerConnection | null = server.view?.connection ?? null;
  const devices = useDeviceSpecials(
    connection,
    settings,
    (patch) => void store.updateSettings(() => patch),
    section,
  );
  const account = useAccountPanels(server);
  const overlay = useOverlay(connection, settings).specials;
  return { devices, account, overlay };
}

/** Every panel of the settings page that is not its own, the voice's included. */
export function settingsPanels(
  services: ServicePanels,
  voice: Panels,
  hub: NotifyHub,
  store: RootStore,
  settings: Settings,
): Panels {
  return {
    ...services.devices,
    telemetry: () => <TelemetryPanel registry={telemetry} />,
    ...services.account,
    ...voice,
    ...services.overlay,
    soundControls: () => (
      <HubSoundsPanel
        hub={hub}
        settings={settings}
        onPatch={(patch) => void store.updateSettings(() => patch)}
      />
    ),
  };
}
