/**
 * What fills the main surface's content area besides the registered
 * screens: the settings, an open channel's chat, the first-channel prompt,
 * a section that needs the server; and the member pane beside a channel.
 */
import { type ReactNode, useCallback } from "react";
import type { Section } from "../../base/root/sections";
import { sectionLabelKey } from "../../base/root/sections";
import type { Settings } from "../../base/settings/record";
import { applyPersonalTheme } from "../../platform/document";
import type { UserProfile } from "../../platform/host/records";
import { useI18n } from "../../ui/context";
import { Muted } from "../../ui/kit/basics";
import { ErrorBoundary } from "../../ui/kit/ErrorBoundary";
import type { DeviceCaps } from "../../ui/settings/caps";
import { NO_CAPS } from "../../ui/settings/caps";
import type { VoicePort } from "../../ui/voice/port";
import { FollowPresence, typingAndNames } from "../community/FollowPresence";
import type { Community } from "../community/useCommunity";
import { ChatView, SettingsSection } from "../lazySections";
import type { FocusRequest, RootStore } from "../root/store";
import type { SettingsState } from "../root/settingsStore";
import type { NotifyHub } from "../notify/hub";
import type { ServerCode } from "../server/code";
import type { VoiceHub } from "../voice/useVoice";
import { type ServicePanels, settingsPanels } from "./panels";
import type { ServerShell } from "../server/shell";

/** The content area: a section that fails shows why, and is tried again on the next place. */
export function ShellMain({
  section,
  channelId,
  full,
  children,
}: {
  section: Section;
  channelId: string | null;
  full: boolean;
  children: ReactNode;
}) {
  return (
    <main
      className={
        full ? "cv-content cv-content-full" : "cv-content cv-content-column"
      }
      data-testid={`section-${section}`}
    >
      <ErrorBoundary
        area={`section-${section}`}
        resetKeys={[section, channelId]}
      >
        {children}
      </ErrorBoundary>
    </main>
  );
}

export function SettingsSlot({
  store,
  prefs,
  focus,
  isDesktop,
  voice,
  panels,
  hub,
}: {
  store: RootStore;
  prefs: SettingsState;
  focus: FocusRequest | null;
  isDesktop: boolean;
  voice: VoiceHub;
  panels: ServicePanels;
  hub: NotifyHub;
}) {
  const previewTheme = useCallback(
    (rule: string | null) => applyPersonalTheme(document.documentElement, rule),
    [],
  );
  const caps: DeviceCaps = {
    ...NO_CAPS,
    ...voice.caps,
    webviewZoom: isDesktop,
    zoomError: prefs.zoomError,
  };
  return (
    <SettingsSection
      settings={prefs.settings}
      onChange={(next) => store.saveSettings(next)}
      error={prefs.settingsError}
      caps={caps}
      loadReport={prefs.loadReport}
      focus={focus}
      onOpenProfile={() => store.navigate("profile")}
      renderSpecial={settingsPanels(
        panels,
        voice.specials,
        hub,
        store,
        prefs.settings,
      )}
      previewTheme={previewTheme}
    />
  );
}

/** The open channel's chat: the server's while live, else the local one. */
export function ChatSlot({
  store,
  server,
  community,
  parts,
  voice,
  channelId,
  channelName,
  settings,
  profile,
  selfImage,
  nameOfChannel,
  openChannel,
}: {
  store: RootStore;
  server: ServerShell;
  community: Community;
  parts: ServerCode | null;
  voice: VoicePort | null;
  channelId: string;
  /** The name it was opened under, for a channel the list does not hold. */
  channelName: string | null;
  settings: Settings;
  profile: UserProfile | null;
  selfImage: string | null;
  nameOfChannel(id: string): string | null;
  openChannel(id: string, name: string | null): void;
}) {
  const live = server.live;
  return (
    <>
      {parts && voice && (
        <parts.VoiceStripFor
          voice={voice}
          connection={server.view?.connection ?? null}
          channelId={channelId}
        />
      )}
      <FollowPresence
        connection={live ? (server.view?.connection ?? null) : null}
        select={typingAndNames(channelId)}
      >
        {() => (
          <ChatView
            chat={(live && server.chat) || store.chat}
            people={live ? server.people : undefined}
            channelId={channelId}
            channelName={nameOfChannel(channelId) ?? channelName ?? ""}
            settings={settings}
            profile={profile}
            selfImage={selfImage}
            nameOfChannel={nameOfChannel}
            onOpenChannel={(id) => openChannel(id, nameOfChannel(id))}
            memberNames={live ? community.memberNames() : undefined}
            typingText={live ? community.typingText() : null}
            onTyping={live ? community.onTyping : undefined}
            mention={community.mention}
          />
        )}
      </FollowPresence>
    </>
  );
}

/** The channel section with no channel open. */
export function ChannelPlaceholder({ hasChannels }: { hasChannels: boolean }) {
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

/** A damaged workspace file stops every local command: the start screen says so rather than showing nothing. */
export function WorkspaceError({ error }: { error: string }) {
  return (
    <p className="cv-text-warning" role="alert" data-testid="workspace-error">
      {error}
    </p>
  );
}

/** A section that needs a community server: what it will show, and the way to connect. */
// A section without its view yet says what it will hold rather than showing
// nothing; offline it also says how to reach it.
export function ServerSection({
  section,
  live,
}: {
  section: Section;
  live: boolean;
}) {
  const { t } = useI18n();
  return (
    <div className="cv-empty" data-testid="server-section">
      <h2>{t(sectionLabelKey(section))}</h2>
      <p>{t(`section.${section}.about`)}</p>
      {!live && <p className="cv-muted">{t("section.connect")}</p>}
    </div>
  );
}

/** The members beside an open channel while live; hiding it is the window's, its width the user's. */
export function MemberPaneSlot({
  parts,
  server,
  community,
  store,
  width,
  hidden,
  onHidden,
}: {
  parts: ServerCode;
  server: ServerShell;
  community: Community;
  store: RootStore;
  width: number;
  hidden: boolean;
  onHidden(hidden: boolean): void;
}) {
  return (
    <ErrorBoundary area="members">
      <FollowPresence connection={server.view?.connection ?? null}>
        {() => (
          <parts.MemberPane
            members={community.members()}
            hidden={hidden}
            width={width}
            onHidden={onHidden}
            onWidth={(memberPaneWidth) =>
              void store.updateSettings(() => ({ memberPaneWidth }))
            }
          />
        )}
      </FollowPresence>
    </ErrorBoundary>
  );
}
