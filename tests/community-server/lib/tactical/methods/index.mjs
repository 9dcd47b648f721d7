// Every board request, by its name after "commander.tactical.": one table
// drives the handlers, so each name is answered exactly once.
import { boardMethods } from "./boards.mjs";
import { entityMethods } from "./entities.mjs";
import { missionMethods } from "./mission.mjs";

export const TACTICAL_METHODS = {
  ...boardMethods,
  ...entityMethods,
  ...missionMethods,
};
