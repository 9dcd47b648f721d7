import { createContext, useContext } from "react";
import type { VoiceSession } from "../../base/voice/session";

/**
 * The main window's voice session, for features that join calls on the
 * user's behalf (assigned comms): `joinMedia(channel, {joinMuted})`,
 * `suspendMic()`, `leaveMedia()`; plus the mute holds of muted joins.
 */
export interface VoiceAccess {
  session: VoiceSession | null;
  /** While held, an open microphone stays muted in that channel until the user unmutes. */
  setMuteHold(channelId: string, held: boolean): void;
}

export const VoiceContext = createContext<VoiceAccess>({
  session: null,
  setMuteHold: () => {},
});

export const useVoiceAccess = () => useContext(VoiceContext);
