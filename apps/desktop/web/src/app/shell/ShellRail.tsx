/**
 * The left of the main surface: the rail of communities, the sidebar with
 * its footer (the call, the own card), and the collapsed strip that stands
 * in for a hidden sidebar.
 */
import { sidebarHeading } from "../../base/community/rail";
import type { Clock } from "../../base/env";
import { type ChannelEntry, unreadTotal } from "../../base/root/channels";
import type { NavTarget } from "../../base/root/history";
import { currentPlace } from "../../base/root/shell";
import type { Settings } from "../../base/settings/record";
import type { WorkspaceInfo } from "../../platform/host/records";
import { useI18n } from "../../ui/context";
import { ErrorBoundary } from "../../ui/kit/ErrorBoundary";
import { CollapsedStrip, Sidebar } from "../../ui/nav/Sidebar";
import { FollowCalls } from "../community/FollowCalls";
import type { Community } from "../community/useCommunity";
import type { NavigationState } from "../root/navigationStore";
import type { RootStore } from "../root/store";
import { NAVIGATION } from "../screens";
import type { ScreenHost } from "../screen";
import type { ServerCode } from "../server/code";
import { FollowChannels, type ServerShell } from "../server/shell";
import type { SidebarControl } from "./frame";

function CommunityRailSlot({
  parts,
  server,
  community,
  clock,
}: {
  parts: ServerCode;
  server: ServerShell;
  community: Community;
  clock: Clock;
}) {
  return (
    <FollowCalls
      connection={liveConnection(server)}
      clock={clock}
      opsKey={community.roomsKey}
    >
      {() => (
        <FollowChannels shell={server} local={[]}>
          {(list) => (
            <parts.CommunityRail
              {...community.rail}
              activeUnread={unreadTotal(list)}
              callChannel={community.call()?.channelName ?? null}
            />
          )}
        </FollowChannels>
      )}
    </FollowCalls>
  );
}

/** The strip a hidden sidebar leaves: the unread count, the call, the way back. */
function CollapsedSlot({
  server,
  community,
  clock,
  channels,
  onShow,
}: {
  server: ServerShell;
  community: Community;
  clock: Clock;
  channels: ChannelEntry[];
  onShow(): void;
}) {
  return (
    <FollowCalls
      connection={liveConnection(server)}
      clock={clock}
      opsKey={community.roomsKey}
    >
      {() => {
        const call = community.call();
        return (
          <FollowChannels shell={server} local={channels}>
            {(list) => (
              <CollapsedStrip
                unread={unreadTotal(list)}
                onShow={onShow}
                call={
                  call
                    ? {
                        view: call,
                        onMute: community.toggleMute,
                        onLeave: community.leaveCall,
                      }
                    : undefined
                }
              />
            )}
          </FollowChannels>
        );
      }}
    </FollowCalls>
  );
}

export interface SidebarSlotProps {
  store: RootStore;
  server: ServerShell;
  community: Community;
  /** Whether there is a community link at all. */
  linked: boolean;
  parts: ServerCode | null;
  clock: Clock;
  settings: Settings;
  nav: NavigationState;
  workspace: WorkspaceInfo | null;
  /** The server's name for the community while live, else null. */
  communityName: string | null;
  channels: ChannelEntry[];
  frame: SidebarControl;
  host: ScreenHost;
  openChannel(id: string, name: string | null): void;
  onDisconnect(): void;
}

function SidebarSlot(p: SidebarSlotProps) {
  const { server, community, parts, frame, nav } = p;
  const { t } = useI18n();
  const heading = sidebarHeading(
    {
      communities: community.rail.communities,
      activeKey: community.rail.activeKey,
      saved: p.settings.savedCommunities,
      live: server.live,
      online: server.conn.state === "online",
      connecting: server.sidebarLabel === "connecting",
      communityName: p.communityName,
      userName: server.userName,
      workspace: p.workspace,
    },
    t,
  );
  // Places name only channels of the chat shown (this community's, or the
  // local ones), so no other's channel shows as a bare id.
  const ofThisChat = (target: NavTarget) =>
    target.section !== "channel" ||
    p.channels.some((c) => c.channelId === target.channelId);
  return (
    <ErrorBoundary area="sidebar">
      <FollowCalls
        connection={liveConnection(server)}
        clock={p.clock}
        ticking={community.callTimes}
        opsKey={community.roomsKey}
      >
        {(now) => {
          const call = community.call();
          const operation = community.currentOperation();
          return (
            <FollowChannels shell={server} local={p.channels}>
              {(list) => (
                <Sidebar
                  title={heading.title}
                  icon={heading.icon}
                  status={heading.status}
                  sections={NAVIGATION.fold(
                    NAVIGATION.arrange(
                      p.settings.workspaceMode,
                      community.capabilities,
                      community.lanes(),
                    ),
                  )}
                  dockAttention={community.dockAttention()}
                  currentOperation={
                    operation && {
                      ...operation,
                      onOpen: () =>
                        p.host.openOperation(operation.id, "roster"),
                    }
                  }
                  channelRecords={community.channelRecords}
                  categories={community.categories}
                  rooms={community.rooms()}
                  audience={
                    server.live ? "signedIn" : p.linked ? "offline" : undefined
                  }
                  now={now}
                  callShown={call !== null}
                  footer={
                    server.live && parts ? (
                      <>
                        {call && (
                          <parts.CallPanel
                            call={call}
                            communityName={server.communityName}
                            now={now}
                            isOpen={
                              nav.section === "channel" &&
                              nav.activeChannelId === call.channelId
                            }
                            onOpenChannel={() =>
                              p.openChannel(call.channelId, call.channelName)
                            }
                            onMute={community.toggleMute}
                            onDeafen={community.toggleDeafen}
                            onLeave={community.leaveCall}
                          />
                        )}
                        {community.self && (
                          <parts.OwnCard
                            id={community.self.id}
                            name={community.self.name}
                            handle={community.self.handle}
                            presence={community.self.presence}
                            image={null}
                            communityName={server.communityName}
                            onDisconnect={p.onDisconnect}
                          />
                        )}
                      </>
                    ) : null
                  }
                  current={currentPlace(nav)}
                  channels={list}
                  pins={nav.pins.filter(ofThisChat)}
                  recents={nav.recents.filter(ofThisChat)}
                  canManageChannels={!server.live || server.canManageChannels}
                  compact={frame.compact}
                  floating={frame.floating}
                  channelsFirst={!server.live}
                  connectionLabel={server.sidebarLabel}
                  onSection={(section) => {
                    frame.chosen();
                    p.store.navigate(section);
                  }}
                  onChannel={(id, name) => {
                    frame.chosen();
                    p.openChannel(id, name);
                  }}
                  onTogglePin={
                    nav.userKey
                      ? (target) => p.store.togglePin(target)
                      : undefined
                  }
                  onCreateChannel={(name) =>
                    server.live
                      ? server.createChannel(name)
                      : p.store.createChannel(name)
                  }
                  onHide={frame.hide}
                />
              )}
            </FollowChannels>
          );
        }}
      </FollowCalls>
    </ErrorBoundary>
  );
}

/**
 * The rail of communities (once there is more than the one shown to choose
 * from), the sidebar, or the strip a hidden sidebar leaves.
 */
export function ShellRail(p: SidebarSlotProps) {
  const { server, community, frame } = p;
  return (
    <>
      {p.parts &&
        p.linked &&
        (server.live ||
          community.rail.communities.length > 1 ||
          p.settings.savedCommunities.length > 0) && (
          <CommunityRailSlot
            parts={p.parts}
            server={server}
            community={community}
            clock={p.clock}
          />
        )}
      {frame.strip && (
        <CollapsedSlot
          server={server}
          community={community}
          clock={p.clock}
          channels={p.channels}
          onShow={frame.show}
        />
      )}
      {frame.floating && (
        <div
          className="cv-scrim"
          data-testid="sidebar-scrim"
          aria-hidden="true"
          onClick={frame.hide}
        />
      )}
      {!frame.hidden && <SidebarSlot {...p} />}
    </>
  );
}

/** The connection whose calls, operations and dock the rail shows: only a live one. */
export const liveConnection = (server: ServerShell) =>
  server.live ? (server.view?.connection ?? null) : null;
