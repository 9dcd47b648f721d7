/**
 * What the shell does on the server's behalf: the server's chat follows the
 * channel on screen, and a notification's button leads where it says.
 */
import { useEffect } from "react";
import type { ServerConnection } from "../../base/connection/connection";
import type { NotifyAction } from "../../base/notify/feeds";
import { type Place, serverChatChannel } from "../../base/root/shell";
import { performDockAction } from "../dock/actions";
import type { RootStore } from "../root/store";
import type { ScreenHost } from "../screen";
import type { ServerShell } from "../server/shell";

/** On the server the open channel's chat follows the root's choice, from a click or from history alike. */
export function useServerChatFollow(server: ServerShell, place: Place): void {
  const serverChat = server.live ? server.chat : null;
  const listed = server.live
    ? (server.view?.connection?.channelList() ?? null)
    : null;
  const open = serverChatChannel(place, listed) !== null;
  const channelId = place.activeChannelId;
  useEffect(() => {
    if (!serverChat) return;
    if (open && channelId !== null) void serverChat.open(channelId);
    else serverChat.leave();
  }, [serverChat, open, channelId]);
}

/** Where a notification's button leads. */
export function runNotifyAction(
  a: NotifyAction,
  store: RootStore,
  host: ScreenHost,
  connection: ServerConnection | null,
): void {
  if (a.kind === "openChannel") void store.openChannel(a.channelId);
  else if (a.kind === "dock")
    // A refused awaited action leaves its dock entry where the dock shows why.
    void performDockAction(a.action, host, connection).catch(() => {});
  else if (a.section === "operations" && a.operationId)
    host.openOperation(a.operationId, a.tab ?? "roster");
  else if (a.section === "logistics" && a.operationId && host.openLogistics)
    host.openLogistics(a.tab ?? "", a.operationId);
  else if (a.section !== "channel") store.navigate(a.section as never);
}
