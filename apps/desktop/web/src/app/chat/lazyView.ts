import { fromModule, moduleOnDemand } from "../kit/onDemand";

// A channel's chat: fetched right after the first screen is drawn (and with
// the connection's code), so that opening a channel seldom waits for it.
export const chatView = moduleOnDemand(() => import("../../ui/chat/ChatView"));
export const ChatView = fromModule(chatView, "ChatView");
