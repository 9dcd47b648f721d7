import type { Clock, KeyValueStore, TimerId } from "../../base/env";
import { memoryStore } from "../../base/env";
import {
  type NavHistory,
  type NavTarget,
  goBack,
  goForward,
  pushTarget,
  startHistory,
} from "../../base/root/history";
import {
  migrateUnscoped,
  readPins,
  readRecents,
  recordRecent,
  togglePin,
} from "../../base/root/places";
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
import type { CommandArgs } from "../../platform/host/commands";
import type {
  ChannelSummary,
  CustomStatus,
  UserProfile,
  WorkspaceInfo,
} from "../../platform/host/records";
import type { IdentityPort } from "../../ui/identity/port";
import { ChatController } from "../chat/controller";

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
  pins: NavTarget[];
  recents: NavTarget[];
  /** Server address and account of the signed-in user; none in local mode. */
  userKey: string | null;
  settings: Settings;
  settingsLoaded: boolean;
  loadReport: LoadReport | null;
  settingsError: string | null;
  zoomError: string | null;
  workspace: WorkspaceInfo | null;
  workspaceError: string | null;
  profile: UserProfile | null;
  profileError: string | null;
  workspaceSaving: boolean;
  profileSaving: boolean;
  statusSaving: boolean;
  summaries: ChannelSummary[];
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
  /** The pages' per-user storage (pins and recents of a signed-in account). */
  storage?: KeyValueStore;
  effects: SettingsEffects;
  setTitle(title: string): void;
  /** True while the chat runs on a community server: its channels never open in the local store. */
  serverChat?(): boolean;
}

/** The channel open when the local workspace was last used. */
export const LOCAL_LAST_CHANNEL_KEY = "corvalen.local.lastChannel.v1";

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
    pins: [],
    recents: [],
    userKey: null,
    settings: defaultPageSettings(),
    settingsLoaded: false,
    loadReport: null,
    settingsError: null,
    zoomError: null,
    workspace: null,
    workspaceError: null,
    profile: null,
    profileError: null,
    workspaceSaving: false,
    profileSaving: false,
    statusSaving: false,
    summaries: [],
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
  private readonly storage: KeyValueStore;
  /** The open channel's messages and actions on the local chat store. */
  readonly chat: ChatController;
  /** What the identity views reach the host through. */
  readonly identity: IdentityPort;

  constructor(private readonly deps: RootDeps) {
    this.storage = deps.storage ?? memoryStore();
    this.chat = new ChatController({
      host: deps.host,
      refreshSummaries: () => this.refreshSummaries(),
    });
    this.identity = {
      saveProfile: (record) => this.saveProfile(record),
      setCustomStatus: (status) => this.setCustomStatus(status),
      saveWorkspace: (change) => this.saveWorkspace(change),
      profileImage: async (key) =>
        (await deps.host.invoke("profile_image_src", { key })) || null,
      choosePicture: async (slot) => {
        const chosen = await deps.host.openFileDialog({
          multiple: false,
          filters: [
            {
              name: "Images",
              extensions: ["png", "jpg", "jpeg", "gif", "webp"],
            },
          ],
        });
        const path = Array.isArray(chosen) ? chosen[0] : chosen;
        if (!path) return null;
        const preview = await deps.host.invoke("profile_image_preview", {
          slot,
          sourcePath: path,
        });
        return { path, preview };
      },
    };
    this.state.pins = readPins(this.storage, this.state.userKey);
    this.state.recents = readRecents(this.storage, this.state.userKey);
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
    await this.openFirstScreen();
  }

  /**
   * Local mode has no dock to start on: the channel open last time, else the
   * channel section with its first-channel prompt. A place the user chose
   * while loading wins.
   */
  private async openFirstScreen(): Promise<void> {
    // A damaged workspace keeps the start screen, which says so.
    if (
      this.state.section !== "dock" ||
      this.disposed ||
      this.state.workspaceError !== null ||
      this.deps.serverChat?.()
    )
      return;
    let last: string | null = null;
    try {
      last = this.storage.get(LOCAL_LAST_CHANNEL_KEY);
    } catch {
      last = null;
    }
    const known = this.state.summaries.find((c) => c.channelId === last);
    if (!known) {
      this.set({ section: "channel", activeChannelId: null });
      return;
    }
    this.set({
      history: startHistory({ section: "channel", channelId: known.channelId }),
    });
    await this.openChannel(known.channelId, known.name, true);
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
    if (!fromHistory) this.visit(patch, { section });
    this.set(patch);
  }

  /** A place the user went to on purpose: into history and recents. */
  private visit(patch: Partial<RootState>, target: NavTarget): void {
    patch.history = pushTarget(this.state.history, target);
    patch.recents = recordRecent(
      this.storage,
      this.state.recents,
      target,
      this.state.userKey,
    );
  }

  /** The signed-in account changed: its own pins and recents are read. */
  setUserKey(
    userKey: string | null,
    knownChannel?: (channelId: string) => boolean,
  ): void {
    if (userKey === this.state.userKey) return;
    if (userKey && knownChannel)
      migrateUnscoped(this.storage, userKey, (t) =>
        t.section === "channel" ? knownChannel(t.channelId) : true,
      );
    this.set({
      userKey,
      pins: readPins(this.storage, userKey),
      recents: readRecents(this.storage, userKey),
    });
  }

  togglePin(target: NavTarget): void {
    this.set({
      pins: togglePin(
        this.storage,
        this.state.pins,
        target,
        this.state.userKey,
      ),
    });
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
    };
    if (!fromHistory) this.visit(patch, { section: "channel", channelId });
    this.set(patch);
    try {
      this.storage.set(LOCAL_LAST_CHANNEL_KEY, channelId);
    } catch {
      /* a storage that refuses only forgets the last channel */
    }
    if (this.deps.serverChat?.()) return;
    await this.chat.open(channelId);
  }

  /** Creates a local channel and opens it; answers the refusal text, or null. */
  async createChannel(name: string): Promise<string | null> {
    let channel;
    try {
      channel = await this.deps.host.invoke("create_channel", { name });
    } catch (error) {
      return errorText(error);
    }
    await this.refreshSummaries();
    await this.openChannel(channel.id, channel.name);
    return null;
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

  // ---- local identity and workspace ------------------------------------

  /** One save: its flag is up while it runs; answers the refusal text, or null once applied. */
  private async save<T>(
    flag: "workspaceSaving" | "profileSaving" | "statusSaving",
    run: () => Promise<T>,
    apply: (record: T) => Partial<RootState>,
  ): Promise<string | null> {
    this.set({ [flag]: true });
    try {
      const record = await run();
      this.set({ ...apply(record), [flag]: false });
      return null;
    } catch (error) {
      this.set({ [flag]: false });
      return errorText(error);
    }
  }

  saveWorkspace(change: {
    name: string;
    icon: string;
  }): Promise<string | null> {
    return this.save(
      "workspaceSaving",
      () => this.deps.host.invoke("update_workspace", change),
      (workspace) => ({ workspace, workspaceError: null }),
    );
  }

  saveProfile(change: CommandArgs<"update_profile">): Promise<string | null> {
    return this.save(
      "profileSaving",
      () => this.deps.host.invoke("update_profile", change),
      (profile) => ({ profile, profileError: null }),
    );
  }

  setCustomStatus(status: CustomStatus | null): Promise<string | null> {
    return this.save(
      "statusSaving",
      () => this.deps.host.invoke("set_custom_status", { status }),
      (profile) => ({ profile }),
    );
  }

  toggleStreamerMode(): Promise<void> {
    return this.updateSettings((s) => ({ streamerMode: !s.streamerMode }));
  }

  setPalette(open: boolean): void {
    this.set({ paletteOpen: open });
  }
}
