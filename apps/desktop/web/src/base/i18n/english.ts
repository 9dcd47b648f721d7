import { kitEn } from "./kit.en";
import { accountEn } from "./account.en";
import { calendarEn } from "./calendar.en";
import { catalogEn } from "./catalog.en";
import { communityEn } from "./community.en";
import { dockEn } from "./dock.en";
import { devicesEn } from "./devices.en";
import { en } from "./en";
import { logisticsEn } from "./logistics.en";
import { missionsEn } from "./missions.en";
import { orgEn } from "./org.en";
import { notifyEn } from "./notify.en";
import { paletteEn } from "./palette.en";
import { opsEn } from "./ops.en";
import { overlayEn } from "./overlay.en";
import { serverEn } from "./server.en";
import { serverProfileEn } from "./serverProfile.en";
import { settingsEn } from "./settings.en";
import { themeEn } from "./theme.en";
import { voiceEn } from "./voice.en";
import { tacticalEn } from "./tactical.en";
import { tacticalBoardEn } from "./tacticalBoard.en";
import { tacticalTemplatesEn } from "./tacticalTemplates.en";
import { radarEn } from "./radar.en";
import { tacticalRosterEn } from "./tacticalRoster.en";
import { tacticalScreenEn } from "./tacticalScreen.en";
import type { Catalogue } from "./translator";

/** The English texts: the ones the page starts with, and the fallback of every other language. */
export const ENGLISH: Catalogue = {
  ...en,
  ...serverEn,
  ...opsEn,
  ...devicesEn,
  ...catalogEn,
  ...serverProfileEn,
  ...accountEn,
  ...dockEn,
  ...missionsEn,
  ...logisticsEn,
  ...orgEn,
  ...calendarEn,
  ...paletteEn,
  ...voiceEn,
  ...notifyEn,
  ...communityEn,
  ...overlayEn,
  ...settingsEn,
  ...themeEn,
  ...kitEn,
  ...tacticalEn,
  ...tacticalBoardEn,
  ...tacticalTemplatesEn,
  ...radarEn,
  ...tacticalRosterEn,
  ...tacticalScreenEn,
};
