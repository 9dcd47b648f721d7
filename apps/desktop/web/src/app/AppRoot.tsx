import { useEffect, useSyncExternalStore } from "react";
import {
  SECTIONS,
  type Section,
  FULL_WIDTH_SECTIONS,
  sectionLabelKey,
} from "../base/root/sections";
import { useI18n, useStreamer } from "../ui/context";
import { Button, ErrorText, Muted } from "../ui/kit/basics";
import { HelpModeProvider } from "../ui/kit/help";
import { SettingsPage } from "../ui/settings/SettingsPage";
import type { DeviceCaps } from "../ui/settings/caps";
import { NO_CAPS } from "../ui/settings/caps";
import type { RootStore } from "./root/store";

/** Sections whose content is built on this page already; the others need the server. */
const LOCAL_SECTIONS: ReadonlySet<Section> = new Set([
  "workspace",
  "profile",
  "settings",
  "channel",
]);

/** The main surface in local mode: sidebar, header and the current section. */
export function AppRoot({
  store,
  isDesktop,
}: {
  store: RootStore;
  isDesktop: boolean;
}) {
  const s = useSyncExternalStore(store.subscribe, store.getState);
  const { t } = useI18n();
  const streamer = useStreamer();

  useEffect(() => {
    void store.start();
  }, [store]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (
        (e.ctrlKey || e.metaKey) &&
        e.shiftKey &&
        e.key.toLowerCase() === "s"
      ) {
        e.preventDefault();
        void store.toggleStreamerMode();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [store]);

  const caps: DeviceCaps = {
    ...NO_CAPS,
    webviewZoom: isDesktop,
    zoomError: s.zoomError,
  };
  const channels = store.channels();
  const title =
    s.section === "channel"
      ? (s.activeChannelName ?? "")
      : t(sectionLabelKey(s.section));

  return (
    <HelpModeProvider mode={s.settings.helpMode}>
      <div className="cv-app" data-testid="app-root" data-mode="local">
        <aside className="cv-sidebar" aria-label="Sidebar">
          <nav aria-label={t("nav.sections")}>
            <ul>
              {SECTIONS.map((section) => (
                <li key={section}>
                  <button
                    type="button"
                    aria-current={s.section === section ? "page" : undefined}
                    data-testid={`nav-${section}`}
                    onClick={() => store.navigate(section)}
                  >
                    {t(sectionLabelKey(section))}
                  </button>
                </li>
              ))}
            </ul>
          </nav>
          <nav aria-label="Channels" data-testid="channel-list">
            <ul>
              {channels.map((c) => (
                <li key={c.channelId}>
                  <button
                    type="button"
                    aria-current={
                      s.section === "channel" &&
                      s.activeChannelId === c.channelId
                        ? "page"
                        : undefined
                    }
                    onClick={() => void store.openChannel(c.channelId, c.name)}
                  >
                    # {c.name}
                    {c.unread > 0 && (
                      <span
                        className="cv-badge"
                        aria-label={`${c.unread} unread`}
                      >
                        {c.unread}
                      </span>
                    )}
                  </button>
                </li>
              ))}
            </ul>
          </nav>
          <p className="cv-muted cv-connection" data-testid="connection-label">
            offline
          </p>
        </aside>
        <div className="cv-main">
          <header className="cv-header">
            <Button
              label={t("nav.back")}
              title={t("nav.back")}
              disabled={s.history.back.length === 0}
              onClick={() => store.back()}
              testId="nav-back"
            >
              ←
            </Button>
            <Button
              label={t("nav.forward")}
              title={t("nav.forward")}
              disabled={s.history.forward.length === 0}
              onClick={() => store.forward()}
              testId="nav-forward"
            >
              →
            </Button>
            <h1 data-testid="section-title">{title}</h1>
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
          <main
            className={
              FULL_WIDTH_SECTIONS.has(s.section)
                ? "cv-content cv-content-full"
                : "cv-content cv-content-column"
            }
            data-testid={`section-${s.section}`}
          >
            {s.section === "settings" ? (
              <SettingsPage
                settings={s.settings}
                onChange={(next) => void store.saveSettings(next)}
                error={s.settingsError}
                caps={caps}
                loadReport={s.loadReport}
                focus={s.settingsFocus}
                onOpenProfile={() => store.navigate("profile")}
              />
            ) : s.section === "workspace" ? (
              s.workspace ? (
                <div data-testid="workspace-card">
                  <h2>
                    <span aria-hidden="true">{s.workspace.icon}</span>{" "}
                    {s.workspace.name}
                  </h2>
                </div>
              ) : s.workspaceError ? (
                <p
                  className="cv-text-warning"
                  role="alert"
                  data-testid="workspace-error"
                >
                  {s.workspaceError}
                </p>
              ) : (
                <Muted>{t("common.loading")}</Muted>
              )
            ) : s.section === "profile" ? (
              s.profile ? (
                <h2 data-testid="profile-name">{s.profile.displayName}</h2>
              ) : (
                <Muted>{t("common.loading")}</Muted>
              )
            ) : s.section === "channel" ? (
              <ChannelPlaceholder
                hasChannels={channels.length > 0}
                chosen={s.activeChannelId !== null}
                error={s.chatError}
              />
            ) : LOCAL_SECTIONS.has(s.section) ? null : (
              <Muted>{t("common.offline")}</Muted>
            )}
          </main>
        </div>
      </div>
    </HelpModeProvider>
  );
}

function ChannelPlaceholder({
  hasChannels,
  chosen,
  error,
}: {
  hasChannels: boolean;
  chosen: boolean;
  error: string | null;
}) {
  if (chosen) return <ErrorText>{error}</ErrorText>;
  if (!hasChannels) {
    return (
      <div className="cv-empty" data-testid="no-channels">
        <h2>No channels yet</h2>
        <p>
          Create one with the <span className="cv-highlight">+</span> in the
          sidebar to start chatting.
        </p>
      </div>
    );
  }
  return <Muted>Pick a channel from the sidebar to start chatting.</Muted>;
}
