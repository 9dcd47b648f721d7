import { chatView, moduleOnDemand } from "../lazySections";

/**
 * What only a community connection uses (the connection with its clients,
 * the voice session, the parts of the shell that show a community) is
 * fetched when the link first builds a connection, not with the first
 * screen. Every connection is built from it, so wherever there is a
 * connection, `serverCode.now()` answers.
 */
export const serverCode = moduleOnDemand(() =>
  // The chat view comes along: a community opens its last channel at once.
  Promise.all([import("./connectionCode"), chatView.load()]).then(([m]) => m),
);

export type ServerCode = typeof import("./connectionCode");
