// The screens each feature contributes to the main surface. A new screen is
// added in its feature and named here.
import { analyticsScreens } from "./analytics/screen";
import { automationScreens } from "./automation/screen";
import { calendarScreens } from "./calendar/screen";
import { catalogScreens } from "./catalog/screen";
import { dockScreens } from "./dock/screen";
import { knowledgeScreens } from "./knowledge/screen";
import { logisticsScreens } from "./logistics/screen";
import { missionsScreens } from "./missions/screen";
import { onboardingScreens } from "./onboarding/screen";
import { opsScreens } from "./ops/screen";
import { packsScreens } from "./packs/screen";
import type { Screen } from "./screen";
import { tacticalScreens } from "./tactical/screen";
import { trainingScreens } from "./training/screen";

export const SCREENS: readonly Screen[] = [
  ...opsScreens,
  ...catalogScreens,
  ...logisticsScreens,
  ...missionsScreens,
  ...knowledgeScreens,
  ...trainingScreens,
  ...analyticsScreens,
  ...packsScreens,
  ...automationScreens,
  ...calendarScreens,
  ...tacticalScreens,
  ...dockScreens,
  ...onboardingScreens,
];
