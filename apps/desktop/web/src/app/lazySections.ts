// The screens the first view does not show, each loaded when first opened, so
// the start parses and holds only the shell and the first screen.
// Each waits in a boundary of its own, so the shell around it stays as it is;
// a load that takes long enough to notice says so (see .cv-waiting).
import {
  type ComponentType,
  Suspense,
  createElement,
  lazy,
  useEffect,
  useReducer,
} from "react";
import { useI18n } from "../ui/context";

/** Where a screen or panel waits for its code: nothing at first, then a quiet line. */
export function Waiting() {
  const { t } = useI18n();
  return createElement(
    "p",
    { className: "cv-muted cv-waiting", role: "status" },
    t("common.loading"),
  );
}

function onDemand<M, K extends keyof M>(
  load: () => Promise<M>,
  name: K,
): M[K] extends ComponentType<infer P> ? ComponentType<P> : never {
  const Loaded = lazy(async () => ({
    default: (await load())[name] as ComponentType<object>,
  }));
  const OnDemand = (props: object) =>
    createElement(
      Suspense,
      { fallback: createElement(Waiting) },
      createElement(Loaded, props),
    );
  OnDemand.displayName = String(name);
  return OnDemand as never;
}

/**
 * A module fetched once, on first use; once there it is answered at once, so
 * what is drawn from it after that never waits.
 */
export interface ModuleOnDemand<M> {
  load(): Promise<M>;
  /** The module when it has arrived, else null. */
  now(): M | null;
}

export function moduleOnDemand<M>(fetch: () => Promise<M>): ModuleOnDemand<M> {
  let loaded: M | null = null;
  let loading: Promise<M> | null = null;
  return {
    load: () =>
      (loading ??= fetch().then(
        (m) => (loaded = m),
        (error: unknown) => {
          // A failed fetch is tried again on the next use.
          loading = null;
          throw error;
        },
      )),
    now: () => loaded,
  };
}

/** One component of such a module: drawn at once when it is there, else waits for it. */
function fromModule<M, K extends keyof M>(
  module: ModuleOnDemand<M>,
  name: K,
): M[K] extends ComponentType<infer P> ? ComponentType<P> : never {
  const FromModule = (props: object) => {
    const [, arrived] = useReducer((n: number) => n + 1, 0);
    const loaded = module.now();
    useEffect(() => {
      if (loaded) return;
      let live = true;
      module.load().then(
        () => live && arrived(),
        (error: unknown) => console.error(error),
      );
      return () => {
        live = false;
      };
    }, [loaded]);
    return loaded
      ? createElement(loaded[name] as ComponentType<object>, props)
      : createElement(Waiting);
  };
  FromModule.displayName = String(name);
  return FromModule as never;
}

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

// A channel's chat: fetched right after the first screen is drawn (and with
// the connection's code), so that opening a channel seldom waits for it.
export const chatView = moduleOnDemand(() => import("../ui/chat/ChatView"));
export const ChatView = fromModule(chatView, "ChatView");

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
