import { chatView } from "../chat/lazyView";
import { moduleOnDemand } from "../kit/onDemand";

/**
 * What only a community connection uses (the connection with its clients,
 * the voice session, the parts of the shell that show a community) is
 * fetched when the link first builds a connection, not with the first
 * screen. Every connection is built from it, so wherever there is a
 * connection, `serverCode.now()` answers.
 */
export const serverCode = moduleOnDemand(() =>
  // The chat view comes along: a community opens its last channel at once.
  Promise.all([
    import("./connectionCode"),
    chatView.load(),
    ...companions.map((load) => load()),
  ]).then(([m]) => m),
);

const companions: (() => Promise<unknown>)[] = [];

/**
 * Fetches a module of the shell together with the connection's code: it is
 * there whenever `serverCode.now()` answers. For parts of the shell that
 * themselves follow the link, which the connection's code cannot import.
 */
export function loadWithServerCode(load: () => Promise<unknown>): void {
  companions.push(load);
  // Registered after the code came: fetched now, not with a later load.
  if (serverCode.now()) void load().catch(() => {});
}

export type ServerCode = typeof import("./connectionCode");
