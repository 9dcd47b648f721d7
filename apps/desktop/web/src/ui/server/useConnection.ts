import { useSyncExternalStore } from "react";
import type {
  ConnectionView,
  ServerConnection,
} from "../../base/connection/connection";
import type { LinkPort, LinkView } from "./port";

const OFFLINE: ConnectionView = {
  state: "offline",
  lastError: null,
  presences: new Map(),
  online: 0,
  typing: new Map(),
  pending: 0,
};
const none = () => () => {};

/** Re-renders on every change of the connection: its state, last error, presences, typing and queue. */
export function useConnection(
  connection: ServerConnection | null,
): ConnectionView {
  return useSyncExternalStore(
    connection ? (l) => connection.subscribe(l) : none,
    connection ? () => connection.snapshot() : () => OFFLINE,
  );
}

export function useLink(link: LinkPort): LinkView {
  return useSyncExternalStore(link.subscribe, link.getState);
}
