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
  /** Tells of every join the user starts from the voice strip. */
  onUserJoin(listener: (channelId: string) => void): () => void;
  /**
   * A notification's sound: "mention" for mentions and critical ones, else
   * "join", held back while the user talks (a critical one waits, others are
   * dropped after 6 s); informational mentions stay silent during a call.
   */
  notificationSound(
    kind: "critical" | "mention" | "notification",
    options?: { informational?: boolean },
  ): void;
}

export const VoiceContext = createContext<VoiceAccess>({
  session: null,
  setMuteHold: () => {},
  onUserJoin: () => () => {},
  notificationSound: () => {},
});

export const useVoiceAccess = () => useContext(VoiceContext);
