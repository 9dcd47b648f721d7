import { kitDe } from "./kit.de";
import { accountDe } from "./account.de";
import { calendarDe } from "./calendar.de";
import { catalogDe } from "./catalog.de";
import { communityDe } from "./community.de";
import { de } from "./de";
import { devicesDe } from "./devices.de";
import { dockDe } from "./dock.de";
import { logisticsDe } from "./logistics.de";
import { missionsDe } from "./missions.de";
import { opsDe } from "./ops.de";
import { orgDe } from "./org.de";
import { notifyDe } from "./notify.de";
import { paletteDe } from "./palette.de";
import { overlayDe } from "./overlay.de";
import { serverDe } from "./server.de";
import { serverProfileDe } from "./serverProfile.de";
import { settingsDe } from "./settings.de";
import { themeDe } from "./theme.de";
import { voiceDe } from "./voice.de";
import { tacticalDe } from "./tactical.de";
import { tacticalBoardDe } from "./tacticalBoard.de";
import { tacticalTemplatesDe } from "./tacticalTemplates.de";
import { radarDe } from "./radar.de";
import { tacticalRosterDe } from "./tacticalRoster.de";
import { tacticalScreenDe } from "./tacticalScreen.de";
import type { Catalogue } from "./translator";

/** The German texts, loaded only when German is the language shown. */
export const GERMAN: Catalogue = {
  ...de,
  ...serverDe,
  ...opsDe,
  ...devicesDe,
  ...catalogDe,
  ...serverProfileDe,
  ...accountDe,
  ...dockDe,
  ...missionsDe,
  ...logisticsDe,
  ...orgDe,
  ...calendarDe,
  ...paletteDe,
  ...voiceDe,
  ...notifyDe,
  ...communityDe,
  ...overlayDe,
  ...settingsDe,
  ...themeDe,
  ...kitDe,
  ...tacticalDe,
  ...tacticalBoardDe,
  ...tacticalTemplatesDe,
  ...radarDe,
  ...tacticalRosterDe,
  ...tacticalScreenDe,
};
