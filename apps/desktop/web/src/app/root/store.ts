import type { Clock, TimerId } from "../../base/env";
import {
  type NavHistory,
  type NavTarget,
  goBack,
  goForward,
  pushTarget,
  startHistory,
} from "../../base/root/history";
import { type Section } from "../../base/root/sections";
import {
  shownUnread,
  sidebarOrder,
  stepChannel,
  windowTitle,
} from "../../base/root/channels";
import {
  defaultPageSettings,
  normalizePageSettings,
} from "../../base/settings/normalize";
import type { Settings } from "../../base/settings/record";
import { type HostBridge, errorText } from "../../platform/host/bridge";
import type {
  ChannelSummary,
  UserProfile,
  WorkspaceInfo,
} from "../../platform/host/records";

export interface LoadReport {
  corruptBackup: string | null;
  migrated: boolean;
  restoredLastGood: boolean;
  readError: string | null;
}

export interface FocusRequest {
  categoryId: string | null;
  nonce: number;
}

export interface RootState {
  section: Section;
  activeChannelId: string | null;
  activeChannelName: string | null;
  history: NavHistory;
  settings: Settings;
  settingsLoaded: boolean;
  loadReport: LoadReport | null;
  settingsError: string | null;
  zoomError: string | null;
  workspace: WorkspaceInfo | null;
  workspaceError: string | null;
  profile: UserProfile | null;
  profileError: string | null;
  summaries: ChannelSummary[];
  chatError: string | null;
  paletteOpen: boolean;
  notificationsOpen: boolean;
  presence: string;
  settingsFocus: FocusRequest | null;
}

/** What a settings change does to the page: locale, look, sounds and zoom. */
export interface SettingsEffects {
  apply(settings: Settings): void;
}

export interface RootDeps {
  host: HostBridge;
  clock: Clock;
  effects: SettingsEffects;
  setTitle(title: string): void;
}

const WORKSPACE_RETRY_MS = 2000;
const WORKSPACE_RETRIES = 5;

/**
 * The application root's state and behaviour in local mode, apart from any
 * view: the views subscribe and call its methods.
 */
export class RootStore {
  private state: RootState = {
    section: "dock",
    activeChannelId: null,
    activeChannelName: null,
    history: startHistory(),
    settings: defaultPageSettings(),
    settingsLoaded: false,
    loadReport: null,
    settingsError: null,
    zoomError: null,
    workspace: null,
    workspaceError: null,
    profile: null,
    profileError: null,
    summaries: [],
    chatError: null,
    paletteOpen: false,
    notificationsOpen: false,
    presence: "online",
    settingsFocus: null,
  };
  private readonly listeners = new Set<() => void>();
  private workspaceRetries = 0;
  private workspaceTimer: TimerId | null = null;
  private nonce = 0;
  private saveGeneration = 0;
  private disposed = false;

  constructor(private readonly deps: RootDeps) {
    this.deps.effects.apply(this.state.settings);
    this.deps.setTitle(this.title());
  }

  getState = (): RootState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  dispose(): void {
    this.disposed = true;
    if (this.workspaceTimer !== null)
      this.deps.clock.clearTimeout(this.workspaceTimer);
    this.listeners.clear();
  }

  private set(patch: Partial<RootState>): void {
    if (this.disposed) return;
    const before = this.state;
    this.state = { ...before, ...patch };
    if (patch.settings && patch.settings !== before.settings)
      this.applySettings(patch.settings);
    if (
      patch.summaries ||
      patch.activeChannelId !== undefined ||
      patch.settings
    )
      this.deps.setTitle(this.title());
    for (const listener of [...this.listeners]) listener();
  }

  // ---- loading ----------------------------------------------------------

  private started: Promise<void> | null = null;

  /** The first load, once per store however often a view mounts. */
  start(): Promise<void> {
    this.started ??= this.initialLoad();
    return this.started;
  }

  /** Workspace (with retries), profile, settings and the local channel list. */
  async initialLoad(): Promise<void> {
    this.workspaceRetries = 0;
    const workspace = this.loadWorkspace();
    const profile = this.loadProfile();
    await this.loadSettings();
    await Promise.all([workspace, profile]);
    await this.refreshSummaries();
  }

  private async loadWorkspace(): Promise<void> {
    if (this.workspaceTimer !== null)
      this.deps.clock.clearTimeout(this.workspaceTimer);
    this.workspaceTimer = null;
    try {
      const workspace = await this.deps.host.invoke("get_workspace");
      this.workspaceRetries = 0;
      this.set({ workspace, workspaceError: null });
    } catch (error) {
      this.set({ workspace: null, workspaceError: errorText(error) });
      if (this.workspaceRetries < WORKSPACE_RETRIES && !this.disposed) {
        this.workspaceRetries++;
        this.workspaceTimer = this.deps.clock.setTimeout(
          () => void this.loadWorkspace(),
          WORKSPACE_RETRY_MS,
        );
      }
    }
  }

  private async loadProfile(): Promise<void> {
    try {
      this.set({
        profile: await this.deps.host.invoke("get_profile"),
        profileError: null,
      });
    } catch (error) {
      this.set({ profile: null, profileError: errorText(error) });
    }
  }

  private async loadSettings(): Promise<void> {
    try {
      const report = await this.deps.host.invoke("get_settings_report");
      const kept = this.state.loadReport;
      const keepOld =
        kept !== null &&
        (kept.corruptBackup !== null || kept.readError !== null);
      this.set({
        settings: normalizePageSettings(report.settings),
        settingsLoaded: true,
        loadReport: keepOld
          ? kept
          : {
              corruptBackup: report.corruptBackup ?? null,
              migrated: report.migrated === true,
              restoredLastGood: report.restoredLastGood === true,
              readError: report.readError ?? null,
            },
      });
    } catch {
      try {
        this.set({
          settings: normalizePageSettings(
            await this.deps.host.invoke("get_settings"),
          ),
          settingsLoaded: true,
        });
      } catch {
        this.set({ settingsLoaded: true });
      }
    }
  }

  async refreshSummaries(): Promise<void> {
    try {
      const summaries = await this.deps.host.invoke("get_channel_summaries");
      if (Array.isArray(summaries)) this.set({ summaries });
    } catch {
      /* the list keeps what it had; the next refresh tries again */
    }
  }

  // ---- settings ----------------------------------------------------------

  /**
   * Saves a whole record: it is in force at once, and put back to the previous
   * one if the host refuses it.
   */
  async saveSettings(next: unknown): Promise<void> {
    const previous = this.state.settings;
    const record = normalizePageSettings(next);
    const generation = ++this.saveGeneration;
    this.set({ settings: record, settingsError: null });
    if (!this.deps.host.isDesktop) return;
    try {
      const stored = normalizePageSettings(
        await this.deps.host.invoke("update_settings", { settings: record }),
      );
      if (generation === this.saveGeneration) this.set({ settings: stored });
    } catch (error) {
      if (generation === this.saveGeneration)
        this.set({ settings: previous, settingsError: errorText(error) });
    }
  }

  /** Changes one part of the latest record, never a stale copy. */
  updateSettings(
    change: (current: Settings) => Partial<Settings>,
  ): Promise<void> {
    const current = this.state.settings;
    return this.saveSettings({ ...current, ...change(current) });
  }

  private applySettings(settings: Settings): void {
    this.deps.effects.apply(settings);
    if (!this.deps.host.isDesktop) return;
    this.deps.host.setZoom(settings.uiScale / 100).then(
      () => this.state.zoomError !== null && this.set({ zoomError: null }),
      (error) => this.set({ zoomError: errorText(error) }),
    );
  }

  // ---- navigation --------------------------------------------------------

  title(): string {
    const s = this.state;
    return windowTitle(
      shownUnread(s.summaries, s.activeChannelId, s.settings.showUnreadBadge),
    );
  }

  /** The channel list as the sidebar shows it. */
  channels(): ChannelSummary[] {
    const s = this.state;
    return sidebarOrder(
      shownUnread(s.summaries, s.activeChannelId, s.settings.showUnreadBadge),
    );
  }

  navigate(section: Exclude<Section, "channel">, fromHistory = false): void {
    const patch: Partial<RootState> = { section, notificationsOpen: false };
    if (!fromHistory)
      patch.history = pushTarget(this.state.history, { section });
    this.set(patch);
  }

  openSettings(categoryId: string | null = null): void {
    this.set({ settingsFocus: { categoryId, nonce: ++this.nonce } });
    this.navigate("settings");
  }

  async openChannel(
    channelId: string,
    name: string | null = null,
    fromHistory = false,
  ): Promise<void> {
    const known = this.state.summaries.find((c) => c.channelId === channelId);
    const patch: Partial<RootState> = {
      section: "channel",
      notificationsOpen: false,
      activeChannelId: channelId,
      activeChannelName: name ?? known?.name ?? null,
      chatError: null,
    };
    if (!fromHistory)
      patch.history = pushTarget(this.state.history, {
        section: "channel",
        channelId,
      });
    this.set(patch);
    try {
      await this.deps.host.invoke("mark_read", { channelId });
    } catch {
      /* a missed read mark only leaves the badge up */
    }
    await this.refreshSummaries();
  }

  stepChannel(step: 1 | -1): Promise<void> | void {
    const next = stepChannel(this.channels(), this.state.activeChannelId, step);
    if (next) return this.openChannel(next.channelId, next.name);
  }

  back(): void {
    this.go(goBack(this.state.history));
  }

  forward(): void {
    this.go(goForward(this.state.history));
  }

  private go(history: NavHistory): void {
    if (history === this.state.history) return;
    this.set({ history });
    const target: NavTarget = history.current;
    if (target.section === "channel")
      void this.openChannel(target.channelId, null, true);
    else this.navigate(target.section, true);
  }

  toggleStreamerMode(): Promise<void> {
    return this.updateSettings((s) => ({ streamerMode: !s.streamerMode }));
  }

  setPalette(open: boolean): void {
    this.set({ paletteOpen: open });
  }
}
