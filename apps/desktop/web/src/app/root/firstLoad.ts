import type { CommandName } from "../../platform/host/commands";

/**
 * What the main window's first load asks the host, every start: the settings,
 * the workspace, the profile and the channel list. The page asks for them as
 * soon as its bridge is there, before the code that shows them has run.
 */
export const FIRST_LOAD: readonly CommandName[] = [
  "get_settings_report",
  "get_workspace",
  "get_profile",
  "get_channel_summaries",
];
