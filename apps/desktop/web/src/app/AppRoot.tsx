import { useCallback, useEffect, useState } from "react";
import { unreadTotal } from "../base/root/channels";
import type { NavTarget } from "../base/root/history";
import { type Section, sectionLabelKey } from "../base/root/sections";
import { useI18n, useStreamer } from "../ui/context";
import { CommandLayer } from "./palette/CommandLayer";
import type { NotifyAction } from "../base/notify/feeds";
import { HubBell, NotifyLayer, useNotifyHub } from "./notify/NotifyLayer";
import { IdentityContext } from "../ui/identity/context";
import { useProfileImage } from "../ui/identity/shared";
import { Button, Muted } from "../ui/kit/basics";
import { Icon } from "../ui/kit/icons";
import { Name } from "../ui/kit/identity";
import { useMediaQuery } from "../ui/kit/media";
import { HelpModeProvider } from "../ui/kit/help";
import type { DeviceCaps } from "../ui/settings/caps";
import { NO_CAPS } from "../ui/settings/caps";
import { applyPersonalTheme } from "../platform/document";
import { CollapsedStrip, Sidebar } from "../ui/nav/Sidebar";
import { useDeviceSpecials } from "./devices/panels";
import { useAccountPanels } from "./account/accountPanels";
import { useOverlay } from "./overlay/useOverlay";
import { telemetry } from "./ops/field";
import { performDockAction } from "./dock/actions";
import type { ScreenContext, ScreenFocus, ScreenHost } from "./screen";
import { NAVIGATION, SCREENS } from "./screens";
import type { RootStore } from "./root/store";
import { useStore, useStoreValue } from "../ui/kit/store";
// Screens other than the first load when first opened.
import {
  ChatView,
  HubSoundsPanel,
  SettingsSection,
  TelemetryPanel,
} from "./lazySections";
import type { ServerLink } from "./server/link";
import {
  FollowChannels,
  ServerHeader,
  ServerPanel,
  useServerShell,
} from "./server/shell";
import { FollowPresence, typingAndNames } from "./community/FollowPresence";
import { FollowCalls } from "./community/FollowCalls";
import { serverCode } from "./server/code";
import { opsRail } from "./shellParts";
import { useCommunity } from "./community/useCommunity";
import { useEngineVoice } from "./community/voice";
import { MemberCardProvider } from "../ui/community/MemberCards";
import { communityDisplayName, shownAddress } from "../base/community/rail";
import { useServices } from "../ui/context";
import { useVoice } from "./voice/useVoice";
import { VoiceContext } from "../ui/voice/context";
import { ErrorBoundary } from "../ui/kit/ErrorBoundary";

/** The main surface in local mode: sidebar, header and the current section. */
export function AppRoot({
  store,
  isDesktop,
  link,
}: {
  store: RootStore;
  isDesktop: boolean;
  /** The community server link; without it the page stays in local mode. */
  link?: ServerLink;
}) {
  // The root follows navigation and the settings whole, and of the local
  // workspace and profile only the records it shows: a palette toggle or a
  // save in progress draws only the part that shows it.
  const nav = useStore(store.nav);
  const prefs = useStore(store.settings);
  const workspace = useStoreValue(store.local, (l) => l.workspace);
  const workspaceError = useStoreValue(store.local, (l) => l.workspaceError);
  const profile = useStoreValue(store.local, (l) => l.profile);
  const s = { ...nav, ...prefs, workspace, workspaceError, profile };
  // Only a channel on screen counts as read; one left open behind another
  // section gathers its unread count again.
  const server = useServerShell(
    link,
    s.section === "channel" ? s.activeChannelId : null,
    s.settings,
    s.profile ? s.profile.customStatus : undefined,
  );
  const { t } = useI18n();
  const env = useServices().env;
  const { clock } = env;
  const [membersHidden, setMembersHidden] = useState(false);
  const specials = useDeviceSpecials(
    server.view?.connection ?? null,
    s.settings,
    (patch) => void store.updateSettings(() => patch),
    s.section,
  );
  const accountPanels = useAccountPanels(server);
  const overlay = useOverlay(server.view?.connection ?? null, s.settings);
  const voice = useVoice(
    server.view?.connection ?? null,
    s.settings,
    (patch) => void store.updateSettings(() => patch),
    server.presence,
  );
  const engineVoice = useEngineVoice(voice.access, voice.port);
  const community = useCommunity({
    link: link ?? null,
    server,
    store,
    settings: s.settings,
    settingsLoaded: s.settingsLoaded,
    activeChannelId: s.activeChannelId,
    section: s.section,
    clock,
    t,
    voice: engineVoice,
    storage: env.storage,
    // The old community's notifications go with it.
    onLeaveCommunity: () => notifyHub.router.reset(),
  });
  const streamer = useStreamer();
  // Community mode's own parts of the shell come with the connection's code;
  // they are there whenever a connection is.
  const parts = serverCode.now();
  const rail = parts && opsRail.now();
  // Where links last asked each screen to open; debrief links open a
  // knowledge document or a training track.
  const [focus, setFocus] = useState<ScreenFocus>(NO_FOCUS);
  const focusOn = <K extends keyof ScreenFocus>(
    key: K,
    at: Omit<NonNullable<ScreenFocus[K]>, "nonce">,
  ) =>
    setFocus((f) => ({
      ...f,
      [key]: { ...at, nonce: (f[key]?.nonce ?? 0) + 1 },
    }));
  // Below 900 px wide the sidebar starts hidden and floats when shown; below
  // 820 px high it is compact.
  const narrow = useMediaQuery(NARROW);
  const compact = useMediaQuery(LOW);
  const [navHidden, setNavHidden] = useState(narrow);
  const [wasNarrow, setWasNarrow] = useState(narrow);
  if (wasNarrow !== narrow) {
    setWasNarrow(narrow);
    setNavHidden(narrow);
  }
  const floating = narrow && !navHidden;
  const selfImage = useProfileImage(s.profile?.avatarImageKey, store.identity);

  useEffect(() => {
    void store.start();
  }, [store]);

  useEffect(() => {
    if (!floating) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setNavHidden(true);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [floating]);
  // Choosing a place in the floating sidebar puts it away.
  const chosen = () => {
    if (narrow) setNavHidden(true);
  };

  const previewTheme = useCallback(
    (rule: string | null) => applyPersonalTheme(document.documentElement, rule),
    [],
  );
  const caps: DeviceCaps = {
    ...NO_CAPS,
    ...voice.caps,
    webviewZoom: isDesktop,
    zoomError: s.zoomError,
  };
  const channels = server.live ? server.channels : store.channels();
  const inChannel = s.section === "channel";
  const communityName = (server.live && server.communityName) || null;
  const title =
    inChannel && communityName
      ? communityName
      : inChannel && s.workspace
        ? s.workspace.name
        : inChannel
          ? (s.activeChannelName ?? "")
          : t(sectionLabelKey(s.section));
  // The channel section without a channel (the first-channel prompt) marks no place.
  const current: NavTarget =
    s.section === "channel"
      ? { section: "channel", channelId: s.activeChannelId ?? "" }
      : { section: s.section };
  const notifyHub = useNotifyHub({
    settings: s.settings,
    connection: server.live ? (server.view?.connection ?? null) : null,
    activeChannelId: s.section === "channel" ? s.activeChannelId : null,
    channelName: (id) => channels.find((c) => c.channelId === id)?.name ?? null,
    selfName: server.userName,
    voice: voice.signals,
  });
  const runNotify = (a: NotifyAction) => {
    if (a.kind === "openChannel") void store.openChannel(a.channelId);
    else if (a.kind === "dock")
      // A refused awaited action leaves its dock entry where the dock shows why.
      void performDockAction(
        a.action,
        dockHost,
        server.view?.connection ?? null,
      ).catch(() => {});
    else if (a.section === "operations" && a.operationId)
      dockHost.openOperation(a.operationId, a.tab ?? "roster");
    else if (
      a.section === "logistics" &&
      a.operationId &&
      dockHost.openLogistics
    )
      dockHost.openLogistics(a.tab ?? "", a.operationId);
    else if (a.section !== "channel") store.navigate(a.section as never);
  };
  // Places name only channels of the chat shown (this community's, or the
  // local ones), so no other's channel shows as a bare id.
  const ofThisChat = (target: NavTarget) =>
    target.section !== "channel" ||
    channels.some((c) => c.channelId === target.channelId);
  const nameOfChannel = (id: string) =>
    channels.find((c) => c.channelId === id)?.name ?? null;
  const openChannel = (id: string, name: string | null) =>
    void store.openChannel(id, name);
  // Where the screens' and the dock's buttons lead.
  const dockHost: ScreenHost = {
    openOperation: (operationId, tab) => {
      focusOn("operations", { operationId, tab });
      store.navigate("operations");
    },
    navigate: (section) => store.navigate(section),
    openChannel: (id) => openChannel(id, nameOfChannel(id)),
    openLogistics: (tab, operationId) => {
      focusOn("logistics", { tab, operationId });
      store.navigate("logistics");
    },
    openMission: (missionId) => {
      focusOn("missions", { missionId });
      store.navigate("missions");
    },
    openTactical: (boardId) => {
      focusOn("tactical", { boardId });
      store.navigate("tactical");
    },
    openKnowledge: (docId) => {
      focusOn("knowledge", { docId, linkKind: "", linkId: "" });
      store.navigate("knowledge");
    },
    openTraining: (trackId) => {
      focusOn("training", { trackId });
      store.navigate("training");
    },
  };
  const screenContext: ScreenContext = {
    root: store,
    shell: server,
    settings: s.settings,
    focus,
    host: dockHost,
    openChannel: dockHost.openChannel,
  };
  const screen = SCREENS.find(
    (x) =>
      x.section === s.section &&
      (x.needs === "nothing" ||
        (x.needs === "connection"
          ? Boolean(server.view?.connection)
          : server.live)),
  );
  const activeEntry =
    community.rail.communities.find(
      (c) => c.key.toLowerCase() === community.rail.activeKey.toLowerCase(),
    ) ?? null;
  // A local user's header names no address: the connect form's default is
  // no community of theirs until they connect to it or keep it.
  const knownCommunity =
    activeEntry !== null &&
    (server.live ||
      server.sidebarLabel === "connecting" ||
      s.settings.savedCommunities.some(
        (c) => c.key.toLowerCase() === activeEntry.key.toLowerCase(),
      ));
  const openChannelId = s.activeChannelId;
  // Calls, operations and the dock are followed by the parts that draw them.
  const liveConnection = server.live ? (server.view?.connection ?? null) : null;
  const memberNames = community.memberNames;
  // On the server the open channel's chat follows the root's choice, from a
  // click or from history alike.
  // A channel the server does not list (a local one still open as the
  // session comes up) is never opened there: the server would be asked to
  // mark an id it has never seen as read.
  const serverChat = server.live ? server.chat : null;
  const serverChannelOpen =
    s.section === "channel" &&
    s.activeChannelId !== null &&
    (liveConnection?.channelList().some((c) => c.id === s.activeChannelId) ??
      false);
  useEffect(() => {
    if (!serverChat) return;
    if (serverChannelOpen && s.activeChannelId !== null)
      void serverChat.open(s.activeChannelId);
    else serverChat.leave();
  }, [serverChat, serverChannelOpen, s.activeChannelId]);

  return (
    <VoiceContext.Provider value={voice.access}>
      <IdentityContext.Provider value={store.identity}>
        <HelpModeProvider mode={s.settings.helpMode}>
          <CommandLayer
            store={store}
            server={server}
            settings={s.settings}
            section={s.section}
            channels={() =>
              server.live ? server.channelsNow() : store.channels()
            }
            host={dockHost}
            extraKeys={{
              notifications: () => notifyHub.setOpen(true),
            }}
          />
          <NotifyLayer hub={notifyHub} onRun={runNotify} />
          <MemberCardProvider services={community.cards}>
            <div
              className={narrow ? "cv-app cv-app-narrow" : "cv-app"}
              data-testid="app-root"
              data-mode={server.live ? "server" : "local"}
            >
              {s.section === "channel" && s.activeChannelId !== null && (
                <>
                  <a
                    className="cv-skip-link"
                    href="#cv-messages"
                    data-testid="skip-to-messages"
                    onClick={(e) => {
                      // Moving the focus, not only the view: the message
                      // holding the log's stop takes it, so the arrows work
                      // at once (the log itself when it is empty).
                      e.preventDefault();
                      const log =
                        e.currentTarget.ownerDocument.getElementById(
                          "cv-messages",
                        );
                      (
                        log?.querySelector<HTMLElement>(
                          '[data-message-id][tabindex="0"]',
                        ) ?? log
                      )?.focus();
                    }}
                  >
                    {t("nav.skipToMessages")}
                  </a>
                  <a
                    className="cv-skip-link"
                    href="#cv-composer"
                    data-testid="skip-to-composer"
                    onClick={(e) => {
                      e.preventDefault();
                      e.currentTarget.ownerDocument
                        .querySelector<HTMLElement>(
                          '[data-testid="composer-input"]',
                        )
                        ?.focus();
                    }}
                  >
                    {t("nav.skipToComposer")}
                  </a>
                </>
              )}
              {parts &&
                link &&
                (server.live ||
                  community.rail.communities.length > 1 ||
                  s.settings.savedCommunities.length > 0) && (
                  <FollowCalls
                    connection={liveConnection}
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
                )}
              {(navHidden || narrow) && (
                <FollowCalls
                  connection={liveConnection}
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
                            onShow={() => setNavHidden(false)}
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
              )}
              {floating && (
                <div
                  className="cv-scrim"
                  data-testid="sidebar-scrim"
                  aria-hidden="true"
                  onClick={() => setNavHidden(true)}
                />
              )}
              {!navHidden && (
                <ErrorBoundary area="sidebar">
                  <FollowCalls
                    connection={liveConnection}
                    clock={clock}
                    ticking={community.callTimes}
                    opsKey={community.roomsKey}
                  >
                    {(now) => {
                      const call = community.call();
                      const operation = community.currentOperation();
                      return (
                        <FollowChannels shell={server} local={channels}>
                          {(list) => (
                            <Sidebar
                              title={
                                activeEntry && (server.live || communityName)
                                  ? communityDisplayName(activeEntry)
                                  : (communityName ??
                                    s.workspace?.name ??
                                    t("nav.workspace"))
                              }
                              icon={
                                communityName
                                  ? null
                                  : (s.workspace?.icon ?? null)
                              }
                              status={
                                knownCommunity && activeEntry
                                  ? `${shownAddress(activeEntry.key)} · ${t(
                                      server.conn.state === "online"
                                        ? "community.header.connected"
                                        : server.sidebarLabel === "connecting"
                                          ? "community.header.connecting"
                                          : "nav.notConnected",
                                    )}`
                                  : server.live
                                    ? server.userName
                                    : t("nav.notConnected")
                              }
                              sections={NAVIGATION.fold(
                                NAVIGATION.arrange(
                                  s.settings.workspaceMode,
                                  community.capabilities,
                                  community.lanes(),
                                ),
                              )}
                              dockAttention={community.dockAttention()}
                              currentOperation={
                                operation && {
                                  ...operation,
                                  onOpen: () =>
                                    dockHost.openOperation(
                                      operation.id,
                                      "roster",
                                    ),
                                }
                              }
                              channelRecords={community.channelRecords}
                              categories={community.categories}
                              rooms={community.rooms()}
                              audience={
                                server.live
                                  ? "signedIn"
                                  : link
                                    ? "offline"
                                    : undefined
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
                                          s.section === "channel" &&
                                          s.activeChannelId === call.channelId
                                        }
                                        onOpenChannel={() =>
                                          openChannel(
                                            call.channelId,
                                            call.channelName,
                                          )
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
                                        onDisconnect={() => link?.disconnect()}
                                      />
                                    )}
                                  </>
                                ) : null
                              }
                              current={current}
                              channels={list}
                              pins={s.pins.filter(ofThisChat)}
                              recents={s.recents.filter(ofThisChat)}
                              canManageChannels={
                                !server.live || server.canManageChannels
                              }
                              compact={compact}
                              floating={floating}
                              channelsFirst={!server.live}
                              connectionLabel={server.sidebarLabel}
                              onSection={(section) => {
                                chosen();
                                store.navigate(section);
                              }}
                              onChannel={(id, name) => {
                                chosen();
                                openChannel(id, name);
                              }}
                              onTogglePin={
                                s.userKey
                                  ? (target) => store.togglePin(target)
                                  : undefined
                              }
                              onCreateChannel={(name) =>
                                server.live
                                  ? server.createChannel(name)
                                  : store.createChannel(name)
                              }
                              onHide={() => setNavHidden(true)}
                            />
                          )}
                        </FollowChannels>
                      );
                    }}
                  </FollowCalls>
                </ErrorBoundary>
              )}
              <div className="cv-main">
                <header className="cv-header">
                  <Button
                    label={t("nav.back")}
                    title={t("nav.back")}
                    disabled={s.history.back.length === 0}
                    onClick={() => store.back()}
                    testId="nav-back"
                  >
                    <Icon name="back" />
                  </Button>
                  <Button
                    label={t("nav.forward")}
                    title={t("nav.forward")}
                    disabled={s.history.forward.length === 0}
                    onClick={() => store.forward()}
                    testId="nav-forward"
                  >
                    <Icon name="forward" />
                  </Button>
                  <h1 data-testid="section-title">
                    {inChannel && !communityName && s.workspace && (
                      <span className="cv-emoji">{s.workspace.icon} </span>
                    )}
                    <Name>{title}</Name>
                  </h1>
                  {link && <ServerHeader shell={server} />}
                  <HubBell hub={notifyHub} />
                  {streamer.on && (
                    <span
                      className="cv-chip"
                      title={t("streamer.on")}
                      data-testid="streamer-badge"
                    >
                      {t("streamer.badge")}
                    </span>
                  )}
                </header>
                {link && (
                  <ErrorBoundary area="server-panel" variant="row">
                    <ServerPanel
                      link={link}
                      shell={server}
                      section={s.section}
                    />
                  </ErrorBoundary>
                )}
                {server.live && parts && voice.port && (
                  <ErrorBoundary area="voice-bars" variant="row">
                    <parts.VoiceBars voice={voice.port} />
                  </ErrorBoundary>
                )}
                {server.live && rail && (
                  <ErrorBoundary area="ops-rail" variant="row">
                    <rail.OpsRailHost
                      shell={server}
                      section={s.section}
                      performance={s.settings.performanceMode}
                      host={dockHost}
                      onBriefings={(operationId) => {
                        focusOn("knowledge", {
                          docId: "",
                          linkKind: "operation",
                          linkId: operationId,
                        });
                        store.navigate("knowledge");
                      }}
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
                      onDismiss={(channelId) =>
                        community.commsControl.dismiss(channelId)
                      }
                      onClearLast={() => community.commsControl.clearLast()}
                    />
                  </ErrorBoundary>
                )}
                <main
                  className={
                    // An open channel's chat fills the content area too.
                    s.section === "channel" || NAVIGATION.fullWidth(s.section)
                      ? "cv-content cv-content-full"
                      : "cv-content cv-content-column"
                  }
                  data-testid={`section-${s.section}`}
                >
                  <ErrorBoundary
                    area={`section-${s.section}`}
                    resetKeys={[s.section, openChannelId]}
                  >
                    {s.section === "settings" ? (
                      <SettingsSection
                        settings={s.settings}
                        onChange={(next) => store.saveSettings(next)}
                        error={s.settingsError}
                        caps={caps}
                        loadReport={s.loadReport}
                        focus={s.settingsFocus}
                        onOpenProfile={() => store.navigate("profile")}
                        renderSpecial={{
                          ...specials,
                          telemetry: () => (
                            <TelemetryPanel registry={telemetry} />
                          ),
                          ...accountPanels,
                          ...voice.specials,
                          ...overlay.specials,
                          soundControls: () => (
                            <HubSoundsPanel
                              hub={notifyHub}
                              settings={s.settings}
                              onPatch={(patch) =>
                                void store.updateSettings(() => patch)
                              }
                            />
                          ),
                        }}
                        previewTheme={previewTheme}
                      />
                    ) : s.section === "channel" ? (
                      openChannelId !== null ? (
                        <>
                          {parts && voice.port && (
                            <parts.VoiceStripFor
                              voice={voice.port}
                              connection={server.view?.connection ?? null}
                              channelId={openChannelId}
                            />
                          )}
                          <FollowPresence
                            connection={
                              server.live
                                ? (server.view?.connection ?? null)
                                : null
                            }
                            select={typingAndNames(openChannelId)}
                          >
                            {() => (
                              <ChatView
                                chat={
                                  (server.live && server.chat) || store.chat
                                }
                                people={server.live ? server.people : undefined}
                                channelId={openChannelId}
                                channelName={
                                  nameOfChannel(openChannelId) ??
                                  s.activeChannelName ??
                                  ""
                                }
                                settings={s.settings}
                                profile={s.profile}
                                selfImage={selfImage}
                                nameOfChannel={nameOfChannel}
                                onOpenChannel={(id) =>
                                  openChannel(id, nameOfChannel(id))
                                }
                                memberNames={
                                  server.live ? memberNames() : undefined
                                }
                                typingText={
                                  server.live ? community.typingText() : null
                                }
                                onTyping={
                                  server.live ? community.onTyping : undefined
                                }
                                mention={community.mention}
                              />
                            )}
                          </FollowPresence>
                        </>
                      ) : (
                        <ChannelPlaceholder hasChannels={channels.length > 0} />
                      )
                    ) : screen?.render ? (
                      screen.render(screenContext)
                    ) : s.section === "dock" &&
                      s.workspaceError &&
                      !server.live ? (
                      // A damaged workspace file stops every local command: the start
                      // screen says so rather than showing nothing.
                      <p
                        className="cv-text-warning"
                        role="alert"
                        data-testid="workspace-error"
                      >
                        {s.workspaceError}
                      </p>
                    ) : (
                      <ServerSection section={s.section} live={server.live} />
                    )}
                  </ErrorBoundary>
                </main>
              </div>
              {server.live && parts && s.section === "channel" && (
                <ErrorBoundary area="members">
                  <FollowPresence connection={server.view?.connection ?? null}>
                    {() => (
                      <parts.MemberPane
                        members={community.members()}
                        hidden={membersHidden}
                        width={s.settings.memberPaneWidth}
                        onHidden={setMembersHidden}
                        onWidth={(width) =>
                          void store.updateSettings(() => ({
                            memberPaneWidth: width,
                          }))
                        }
                      />
                    )}
                  </FollowPresence>
                </ErrorBoundary>
              )}
            </div>
          </MemberCardProvider>
        </HelpModeProvider>
      </IdentityContext.Provider>
    </VoiceContext.Provider>
  );
}

const NO_FOCUS: ScreenFocus = {
  operations: null,
  logistics: null,
  knowledge: null,
  missions: null,
  tactical: null,
  training: null,
};

const NARROW = "(max-width: 899px)";
const LOW = "(max-height: 819px)";

function ChannelPlaceholder({ hasChannels }: { hasChannels: boolean }) {
  const { t } = useI18n();
  if (!hasChannels) {
    return (
      <div className="cv-empty" data-testid="no-channels">
        <h2>{t("chat.none.title")}</h2>
        <p>
          {t("chat.none.before")} <span className="cv-highlight">+</span>{" "}
          {t("chat.none.after")}
        </p>
      </div>
    );
  }
  return <Muted>{t("chat.pick")}</Muted>;
}

/** A section that needs a community server: what it will show, and the way to connect. */
// A section without its view yet says what it will hold rather than showing
// nothing; offline it also says how to reach it.
function ServerSection({ section, live }: { section: Section; live: boolean }) {
  const { t } = useI18n();
  return (
    <div className="cv-empty" data-testid="server-section">
      <h2>{t(sectionLabelKey(section))}</h2>
      <p>{t(`section.${section}.about`)}</p>
      {!live && <p className="cv-muted">{t("section.connect")}</p>}
    </div>
  );
}
