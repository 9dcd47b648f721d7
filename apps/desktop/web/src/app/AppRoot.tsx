import { useEffect, useState } from "react";
import { contentKind, screenFor } from "../base/root/shell";
import type { Settings } from "../base/settings/record";
import { useI18n, useServices } from "../ui/context";
import { MemberCardProvider } from "../ui/community/MemberCards";
import { IdentityContext } from "../ui/identity/context";
import { useProfileImage } from "../ui/identity/shared";
import { HelpModeProvider } from "../ui/kit/help";
import { useStore, useStoreValue } from "../ui/kit/store";
import { VoiceContext } from "../ui/voice/context";
import { useCommunity } from "./community/useCommunity";
import { useEngineVoice } from "./community/voice";
import { NotifyLayer, useNotifyHub } from "./notify/NotifyLayer";
import { CommandLayer } from "./palette/CommandLayer";
import type { RootStore } from "./root/store";
import type { ScreenContext } from "./screen";
import { NAVIGATION, SCREENS } from "./screens";
import { serverCode } from "./server/code";
import type { ServerLink } from "./server/link";
import { useServerShell } from "./server/shell";
import { useSidebarFrame } from "./shell/frame";
import { runNotifyAction, useServerChatFollow } from "./shell/follow";
import { useServicePanels } from "./shell/panels";
import { ScreenLinks } from "./shell/screenLinks";
import { ShellBars } from "./shell/ShellBars";
import {
  ChannelPlaceholder,
  ChatSlot,
  MemberPaneSlot,
  ServerSection,
  SettingsSlot,
  ShellMain,
  WorkspaceError,
} from "./shell/ShellContent";
import { ShellHeader } from "./shell/ShellHeader";
import { ShellRail, liveConnection } from "./shell/ShellRail";
import { SkipLinks } from "./shell/SkipLinks";
import { useVoice } from "./voice/useVoice";

/**
 * The main surface: the rail, the sidebar, the header and its rows, and the
 * current section, composed from the registered screens and the shell's
 * parts. In local mode there is no link.
 */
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
  const { section, activeChannelId } = nav;
  const { settings } = prefs;
  const inChannel = section === "channel";
  // Only a channel on screen counts as read; one left open behind another
  // section gathers its unread count again.
  const server = useServerShell(
    link,
    inChannel ? activeChannelId : null,
    settings,
    profile ? profile.customStatus : undefined,
  );
  const { t } = useI18n();
  const env = useServices().env;
  const [membersHidden, setMembersHidden] = useState(false);
  const saveSettings = (patch: Partial<Settings>) =>
    void store.updateSettings(() => patch);
  const services = useServicePanels(server, store, settings, section);
  const connection = server.view?.connection ?? null;
  const voice = useVoice(connection, settings, saveSettings, server.presence);
  const engineVoice = useEngineVoice(voice.access, voice.port);
  const community = useCommunity({
    link: link ?? null,
    server,
    store,
    settings,
    settingsLoaded: prefs.settingsLoaded,
    activeChannelId,
    section,
    clock: env.clock,
    t,
    voice: engineVoice,
    storage: env.storage,
    // The old community's notifications go with it.
    onLeaveCommunity: () => notifyHub.router.reset(),
  });
  // Community mode's own parts of the shell come with the connection's code;
  // they are there whenever a connection is.
  const parts = serverCode.now();
  const [links] = useState(() => new ScreenLinks((to) => store.navigate(to)));
  const focus = useStore(links);
  const frame = useSidebarFrame();
  const selfImage = useProfileImage(profile?.avatarImageKey, store.identity);

  useEffect(() => {
    void store.start();
  }, [store]);

  const channels = server.live ? server.channels : store.channels();
  const communityName = (server.live && server.communityName) || null;
  const nameOfChannel = (id: string) =>
    channels.find((c) => c.channelId === id)?.name ?? null;
  const openChannel = (id: string, name: string | null) =>
    void store.openChannel(id, name);
  // Where the screens' and the dock's buttons lead.
  const host = links.host((id) => openChannel(id, nameOfChannel(id)));
  const notifyHub = useNotifyHub({
    settings,
    connection: liveConnection(server),
    activeChannelId: inChannel ? activeChannelId : null,
    channelName: nameOfChannel,
    selfName: server.userName,
    voice: voice.signals,
  });
  const screen = screenFor(SCREENS, section, {
    connected: Boolean(connection),
    live: server.live,
  });
  const screenContext: ScreenContext = {
    root: store,
    shell: server,
    settings,
    focus,
    host,
    openChannel: host.openChannel,
  };
  const content = contentKind(nav, {
    screen: Boolean(screen?.render),
    workspaceError: Boolean(workspaceError),
    live: server.live,
  });
  useServerChatFollow(server, nav);

  return (
    <VoiceContext.Provider value={voice.access}>
      <IdentityContext.Provider value={store.identity}>
        <HelpModeProvider mode={settings.helpMode}>
          <CommandLayer
            store={store}
            server={server}
            settings={settings}
            section={section}
            channels={() =>
              server.live ? server.channelsNow() : store.channels()
            }
            host={host}
            extraKeys={{
              notifications: () => notifyHub.setOpen(true),
            }}
          />
          <NotifyLayer
            hub={notifyHub}
            onRun={(a) => runNotifyAction(a, store, host, connection)}
          />
          <MemberCardProvider services={community.cards}>
            <div
              className={frame.narrow ? "cv-app cv-app-narrow" : "cv-app"}
              data-testid="app-root"
              data-mode={server.live ? "server" : "local"}
            >
              {inChannel && activeChannelId !== null && <SkipLinks />}
              <ShellRail
                store={store}
                server={server}
                community={community}
                linked={Boolean(link)}
                parts={parts}
                clock={env.clock}
                settings={settings}
                nav={nav}
                workspace={workspace}
                communityName={communityName}
                channels={channels}
                frame={frame}
                host={host}
                openChannel={openChannel}
                onDisconnect={() => link?.disconnect()}
              />
              <div className="cv-main">
                <ShellHeader
                  store={store}
                  nav={nav}
                  communityName={communityName}
                  workspace={workspace}
                  server={link ? server : null}
                  hub={notifyHub}
                />
                <ShellBars
                  link={link}
                  server={server}
                  parts={parts}
                  section={section}
                  settings={settings}
                  voice={voice.port}
                  community={community}
                  links={links}
                  host={host}
                  openChannel={openChannel}
                />
                <ShellMain
                  section={section}
                  channelId={activeChannelId}
                  // An open channel's chat fills the content area too.
                  full={inChannel || NAVIGATION.fullWidth(section)}
                >
                  {content === "settings" ? (
                    <SettingsSlot
                      store={store}
                      prefs={prefs}
                      focus={nav.settingsFocus}
                      isDesktop={isDesktop}
                      voice={voice}
                      panels={services}
                      hub={notifyHub}
                    />
                  ) : content === "chat" && activeChannelId !== null ? (
                    <ChatSlot
                      store={store}
                      server={server}
                      community={community}
                      parts={parts}
                      voice={voice.port}
                      channelId={activeChannelId}
                      channelName={nav.activeChannelName}
                      settings={settings}
                      profile={profile}
                      selfImage={selfImage}
                      nameOfChannel={nameOfChannel}
                      openChannel={openChannel}
                    />
                  ) : content === "pickChannel" ? (
                    <ChannelPlaceholder hasChannels={channels.length > 0} />
                  ) : content === "screen" && screen?.render ? (
                    screen.render(screenContext)
                  ) : content === "workspaceError" && workspaceError ? (
                    <WorkspaceError error={workspaceError} />
                  ) : (
                    <ServerSection section={section} live={server.live} />
                  )}
                </ShellMain>
              </div>
              {server.live && parts && inChannel && (
                <MemberPaneSlot
                  parts={parts}
                  server={server}
                  community={community}
                  store={store}
                  width={settings.memberPaneWidth}
                  hidden={membersHidden}
                  onHidden={setMembersHidden}
                />
              )}
            </div>
          </MemberCardProvider>
        </HelpModeProvider>
      </IdentityContext.Provider>
    </VoiceContext.Provider>
  );
}
