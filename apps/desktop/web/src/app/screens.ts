// The screens each feature contributes to the main surface, in the order the
// sidebar lists them under "Explore". A new screen is registered in its
// feature and named here.
import { sectionRules } from "../base/root/sections";
import { analyticsScreen } from "./analytics/screen";
import { automationScreen } from "./automation/screen";
import { calendarScreen } from "./calendar/screen";
import { catalogScreen } from "./catalog/screen";
import { dockScreen, statusScreen } from "./dock/screen";
import { knowledgeScreen } from "./knowledge/screen";
import { logisticsScreen } from "./logistics/screen";
import { missionScreen, missionsScreen } from "./missions/screen";
import { onboardingScreen } from "./onboarding/screen";
import { opsScreen } from "./ops/screen";
import { packsScreen } from "./packs/screen";
import { profileScreen, settingsScreen, workspaceScreen } from "./root/screens";
import type { Screen } from "./screen";
import { tacticalScreen } from "./tactical/screen";
import { trainingScreen } from "./training/screen";

export const SCREENS: readonly Screen[] = [
  dockScreen,
  calendarScreen,
  workspaceScreen,
  missionsScreen,
  opsScreen,
  logisticsScreen,
  catalogScreen,
  knowledgeScreen,
  trainingScreen,
  analyticsScreen,
  packsScreen,
  automationScreen,
  profileScreen,
  settingsScreen,
  statusScreen,
  missionScreen,
  tacticalScreen,
  onboardingScreen,
];

/** The sidebar's and the palette's arrangement of the screens above. */
export const NAVIGATION = sectionRules(SCREENS);
