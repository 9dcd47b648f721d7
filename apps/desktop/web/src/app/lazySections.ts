// The screens the first view does not show, each loaded when first opened, so
// the start parses and holds only the shell and the first screen.
import { fromModule, moduleOnDemand, onDemand } from "./kit/onDemand";

export { Waiting, moduleOnDemand } from "./kit/onDemand";
export { ChatView, chatView } from "./chat/lazyView";
export type { ModuleOnDemand } from "./kit/onDemand";

// The settings' panels of devices, games, reports, the account, sounds, voice
// and the overlay: they arrive with the settings page, which waits for both.
const settingsPanels = moduleOnDemand(() => import("./settingsPanels"));
export const DevicesPanel = fromModule(settingsPanels, "DevicesPanel");
export const GamesPanel = fromModule(settingsPanels, "GamesPanel");
export const ReportPanel = fromModule(settingsPanels, "ReportPanel");
export const AccountPanel = fromModule(settingsPanels, "AccountPanel");
export const TelemetryPanel = fromModule(settingsPanels, "TelemetryPanel");
export const HubSoundsPanel = fromModule(settingsPanels, "HubSoundsPanel");
export const VoiceDevicesPanel = fromModule(
  settingsPanels,
  "VoiceDevicesPanel",
);
export const VoiceDiagnosticsPanel = fromModule(
  settingsPanels,
  "VoiceDiagnosticsPanel",
);
export const OverlayPanel = fromModule(settingsPanels, "OverlayPanel");

export const SettingsSection = onDemand(
  () =>
    Promise.all([
      import("./theme/SettingsSection"),
      settingsPanels.load(),
    ]).then(([page]) => page),
  "SettingsSection",
);
export const ServerProfileSection = onDemand(
  () => import("./serverProfile/ServerProfileSection"),
  "ServerProfileSection",
);
