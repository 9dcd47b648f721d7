import type { ServerConnection } from "../../base/connection/connection";
import { VoiceLinkBar, VoiceNoticeBar } from "../../ui/voice/VoiceBars";
import { VoiceStrip } from "../../ui/voice/VoiceStrip";
import type { VoicePort } from "../../ui/voice/port";
import { useFollowed } from "../../ui/server/useConnection";

/**
 * The strip above a channel's messages: while online, for a voice channel or
 * the call the user is in, and not while the link bar stands in for it.
 */
export function VoiceStripFor({
  voice,
  connection,
  channelId,
}: {
  voice: VoicePort;
  connection: ServerConnection | null;
  channelId: string;
}) {
  // Calls change without the shell: the strip follows them itself.
  useFollowed([connection?.calls]);
  if (!connection || connection.state !== "online") return null;
  if (voice.link.lostFor === channelId) return null;
  const kind = connection.channelList().find((c) => c.id === channelId)?.kind;
  const inCall =
    voice.view.mediaChannel === channelId ||
    voice.participants(channelId).some((p) => p.userId === voice.selfId);
  if (kind !== "voice" && !inCall) return null;
  return <VoiceStrip voice={voice} channelId={channelId} />;
}

/** The link bar and the voice notices, above the content. */
export function VoiceBars({ voice }: { voice: VoicePort }) {
  return (
    <>
      <VoiceLinkBar voice={voice} />
      <VoiceNoticeBar voice={voice} />
    </>
  );
}
