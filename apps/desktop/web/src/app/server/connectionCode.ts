// Fetched on demand through code.ts.
export { ServerConnection } from "../../base/connection/connection";
export { deviceDescription } from "../../base/server/session";
export {
  directPoster,
  directSocketFactory,
} from "../../platform/server/direct";
export {
  managedPoster,
  managedSocketFactory,
} from "../../platform/server/managed";
export { ServerChat } from "./chat";
export { VoiceEngine } from "../../base/voice/engine";
export { VoiceLinkController } from "../../base/voice/link";
export { VoiceSession } from "../../base/voice/session";
export { PushToTalk } from "../../base/voice/ptt";
export { CommunityRail } from "../../ui/community/CommunityRail";
export { MemberPane } from "../../ui/community/MemberPane";
export { CallPanel, CommsBar, OwnCard } from "../../ui/community/ShellParts";
export { VoiceBars, VoiceStripFor } from "../voice/VoiceParts";
export { joinTactical } from "./tactical";
