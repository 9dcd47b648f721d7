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
export const OpsSection = onDemand(
  () => import("./ops/OpsSection"),
  "OpsSection",
);
export const CatalogSection = onDemand(
  () => import("./catalog/CatalogSection"),
  "CatalogSection",
);
export const ServerProfileSection = onDemand(
  () => import("./serverProfile/ServerProfileSection"),
  "ServerProfileSection",
);
export const LogisticsSection = onDemand(
  () => import("./logistics/LogisticsSection"),
  "LogisticsSection",
);
export const MissionsSection = onDemand(
  () => import("./missions/MissionsSection"),
  "MissionsSection",
);
export const ControlSection = onDemand(
  () => import("./missions/MissionsSection"),
  "ControlSection",
);
export const KnowledgeSection = onDemand(
  () => import("./knowledge/KnowledgeSection"),
  "KnowledgeSection",
);
export const TrainingSection = onDemand(
  () => import("./training/TrainingSection"),
  "TrainingSection",
);
export const AnalyticsSection = onDemand(
  () => import("./analytics/AnalyticsSection"),
  "AnalyticsSection",
);
export const PacksSection = onDemand(
  () => import("./packs/PacksSection"),
  "PacksSection",
);
export const CalendarSection = onDemand(
  () => import("./calendar/CalendarSection"),
  "CalendarSection",
);
export const DockSection = onDemand(
  () => import("./dock/DockSection"),
  "DockSection",
);
export const SetupSection = onDemand(
  () => import("./onboarding/SetupSection"),
  "SetupSection",
);
export const StatusView = onDemand(
  () => import("../ui/dock/StatusView"),
  "StatusView",
);
export const AutomationSection = onDemand(
  () => import("./automation/AutomationSection"),
  "AutomationSection",
);
export const TacticalSection = onDemand(
  () => import("./tactical/TacticalSection"),
  "TacticalSection",
);
