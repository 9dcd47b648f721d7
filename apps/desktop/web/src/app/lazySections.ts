// The screens the first view does not show, each loaded when first opened, so
// the start parses and holds only the shell and the first screen.
// Each waits in a boundary of its own, showing nothing for the moment its
// code takes to load, so the shell around it stays as it is.
import { type ComponentType, Suspense, createElement, lazy } from "react";

function onDemand<M, K extends keyof M>(
  load: () => Promise<M>,
  name: K,
): M[K] extends ComponentType<infer P> ? ComponentType<P> : never {
  const Loaded = lazy(async () => ({
    default: (await load())[name] as ComponentType<object>,
  }));
  const OnDemand = (props: object) =>
    createElement(Suspense, { fallback: null }, createElement(Loaded, props));
  OnDemand.displayName = String(name);
  return OnDemand as never;
}

export const SettingsSection = onDemand(
  () => import("./theme/SettingsSection"),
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
