import { accountDe } from "./account.de";
import { accountEn } from "./account.en";
import { calendarDe } from "./calendar.de";
import { calendarEn } from "./calendar.en";
import { catalogDe } from "./catalog.de";
import { catalogEn } from "./catalog.en";
import { communityDe } from "./community.de";
import { communityEn } from "./community.en";
import { de } from "./de";
import { devicesDe } from "./devices.de";
import { dockDe } from "./dock.de";
import { dockEn } from "./dock.en";
import { devicesEn } from "./devices.en";
import { en } from "./en";
import { kitDe } from "./kit.de";
import { kitEn } from "./kit.en";
import { logisticsDe } from "./logistics.de";
import { logisticsEn } from "./logistics.en";
import { missionsDe } from "./missions.de";
import { missionsEn } from "./missions.en";
import { opsDe } from "./ops.de";
import { orgDe } from "./org.de";
import { orgEn } from "./org.en";
import { notifyDe } from "./notify.de";
import { notifyEn } from "./notify.en";
import { paletteDe } from "./palette.de";
import { paletteEn } from "./palette.en";
import { opsEn } from "./ops.en";
import { overlayDe } from "./overlay.de";
import { overlayEn } from "./overlay.en";
import { serverDe } from "./server.de";
import { serverEn } from "./server.en";
import { serverProfileDe } from "./serverProfile.de";
import { serverProfileEn } from "./serverProfile.en";
import { settingsDe } from "./settings.de";
import { settingsEn } from "./settings.en";
import { themeDe } from "./theme.de";
import { themeEn } from "./theme.en";
import type { Catalogue } from "./translator";
import { voiceDe } from "./voice.de";
import { voiceEn } from "./voice.en";

export const CATALOGUES: Readonly<Record<string, Catalogue>> = {
  en: {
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
  },
  de: {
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
  },
};
