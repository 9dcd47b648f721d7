// The settings' own panels, fetched with the settings page (see lazySections.ts).
export { AccountPanel } from "../ui/account/AccountPanel";
export { DevicesPanel } from "../ui/devices/DevicesPanel";
export { GamesPanel } from "../ui/games/GamesPanel";
export { OverlayPanel } from "../ui/overlay/OverlayPanel";
export { ReportPanel } from "../ui/reports/ReportPanel";
export { TelemetryPanel } from "../ui/telemetry/TelemetryPanel";
export {
  VoiceDevicesPanel,
  VoiceDiagnosticsPanel,
} from "../ui/voice/SettingsPanels";
export { HubSoundsPanel } from "./notify/HubSoundsPanel";
