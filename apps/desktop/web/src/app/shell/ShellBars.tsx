/**
 * The rows under the header: the server's connect panel, and while live the
 * voice bars, the operations rail and the comms bar.
 */
import type { Section } from "../../base/root/sections";
import type { Settings } from "../../base/settings/record";
import { ErrorBoundary } from "../../ui/kit/ErrorBoundary";
import type { VoicePort } from "../../ui/voice/port";
import type { Community } from "../community/useCommunity";
import { opsRail } from "../shellParts";
import type { ServerCode } from "../server/code";
import type { ServerLink } from "../server/link";
import { ServerPanel, type ServerShell } from "../server/shell";
import type { ScreenHost } from "../screen";
import type { ScreenLinks } from "./screenLinks";

export function ShellBars({
  link,
  server,
  parts,
  section,
  settings,
  voice,
  community,
  links,
  host,
  openChannel,
}: {
  link: ServerLink | undefined;
  server: ServerShell;
  parts: ServerCode | null;
  section: Section;
  settings: Settings;
  voice: VoicePort | null;
  community: Community;
  links: ScreenLinks;
  host: ScreenHost;
  openChannel(id: string, name: string | null): void;
}) {
  // The operations rail comes with the connection's code too.
  const rail = parts && opsRail.now();
  return (
    <>
      {link && (
        <ErrorBoundary area="server-panel" variant="row">
          <ServerPanel link={link} shell={server} section={section} />
        </ErrorBoundary>
      )}
      {server.live && parts && voice && (
        <ErrorBoundary area="voice-bars" variant="row">
          <parts.VoiceBars voice={voice} />
        </ErrorBoundary>
      )}
      {server.live && rail && (
        <ErrorBoundary area="ops-rail" variant="row">
          <rail.OpsRailHost
            shell={server}
            section={section}
            performance={settings.performanceMode}
            host={host}
            onBriefings={(operationId) =>
              links.open("knowledge", {
                docId: "",
                linkKind: "operation",
                linkId: operationId,
              })
            }
          />
        </ErrorBoundary>
      )}
      {server.live && parts && (
        <ErrorBoundary area="comms-bar" variant="row">
          <parts.CommsBar
            state={community.comms}
            onJoin={(channelId, room) => {
              void community.commsControl.join(channelId, room);
              openChannel(channelId, room);
            }}
            onDismiss={(channelId) => community.commsControl.dismiss(channelId)}
            onClearLast={() => community.commsControl.clearLast()}
          />
        </ErrorBoundary>
      )}
    </>
  );
}
