import type { Clock, KeyValueStore } from "../../base/env";
import { memoryStore } from "../../base/env";
import type { ChannelEntry } from "../../base/root/channels";
import type { NavTarget } from "../../base/root/history";
import type { Section } from "../../base/root/sections";
import type { Settings } from "../../base/settings/record";
import type { HostBridge } from "../../platform/host/bridge";
import type { CommandArgs } from "../../platform/host/commands";
import type { ChannelSummary, CustomStatus } from "../../platform/host/records";
import type { IdentityPort } from "../../ui/identity/port";
import { ChatController } from "../chat/controller";
import { type LocalState, LocalStore } from "./localStore";
import { type NavigationState, NavigationStore } from "./navigationStore";
import { type PaletteState, PaletteStore } from "./paletteStore";
import {
  type SettingsEffects,
  type SettingsState,
  SettingsStore,
} from "./settingsStore";

export type { LoadReport, SettingsEffects } from "./settingsStore";
export type { FocusRequest } from "./navigationStore";
export { LOCAL_LAST_CHANNEL_KEY } from "./navigationStore";

/** Every feature's state side by side, for callers that read them together. */
export type RootState = SettingsState &
  LocalState &
  NavigationState &
  PaletteState;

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

/**
 * The application root in local mode, apart from any view: it composes one
 * store per feature (settings, the local workspace and profile, navigation,
 * the palette) and keeps what spans them, the first load and the window
 * title. Views subscribe to the feature store they show.
 */
export class RootStore {
  readonly settings: SettingsStore;
  readonly local: LocalStore;
  readonly nav: NavigationStore;
  readonly palette: PaletteStore;
  /** The open channel's messages and actions on the local chat store. */
  readonly chat: ChatController;
  /** What the identity views reach the host through. */
  readonly identity: IdentityPort;
  private readonly parts: readonly {
    getState(): object;
    subscribe(listener: () => void): () => void;
    dispose(): void;
  }[];
  private composed: { parts: object[]; state: RootState } | null = null;
  private shownTitle: string | null = null;
  private started: Promise<void> | null = null;

  constructor(private readonly deps: RootDeps) {
    const storage = deps.storage ?? memoryStore();
    this.settings = new SettingsStore({
      host: deps.host,
      effects: deps.effects,
    });
    this.local = new LocalStore({ host: deps.host, clock: deps.clock });
    this.chat = new ChatController({
      host: deps.host,
      refreshSummaries: () => this.refreshSummaries(),
    });
    this.nav = new NavigationStore({
      host: deps.host,
      storage,
      showUnread: () => this.settings.settings.showUnreadBadge,
      openLocalChat: (channelId) => this.chat.open(channelId),
      serverChat: deps.serverChat,
    });
    this.palette = new PaletteStore();
    this.identity = this.local.port;
    this.parts = [this.settings, this.local, this.nav, this.palette];
    // The title counts unread channels as the settings allow; it listens
    // before any view, so a view never shows a change the title has not had.
    this.settings.subscribe(this.retitle);
    this.nav.subscribe(this.retitle);
    this.retitle();
  }

  private retitle = (): void => {
    const title = this.nav.title();
    if (title === this.shownTitle) return;
    this.shownTitle = title;
    this.deps.setTitle(title);
  };

  /** All features' state at once; the same object until one of them changes. */
  getState = (): RootState => {
    const parts = this.parts.map((p) => p.getState());
    const last = this.composed;
    if (last && parts.every((p, i) => p === last.parts[i])) return last.state;
    const state = Object.assign({}, ...parts) as RootState;
    this.composed = { parts, state };
    return state;
  };

  /** Hears every feature's changes; a view that shows one feature subscribes to its store instead. */
  subscribe = (listener: () => void): (() => void) => {
    const stops = this.parts.map((p) => p.subscribe(listener));
    return () => stops.forEach((stop) => stop());
  };

  dispose(): void {
    for (const part of this.parts) part.dispose();
  }

  // ---- loading ----------------------------------------------------------

  /** The first load, once per store however often a view mounts. */
  start(): Promise<void> {
    this.started ??= this.initialLoad();
    return this.started;
  }

  /** Workspace (with retries), profile, settings and the local channel list. */
  async initialLoad(): Promise<void> {
    const workspace = this.local.loadWorkspace();
    const profile = this.local.loadProfile();
    // The channel list needs nothing the others bring: asked for beside
    // them, the first screen waits for the slowest answer, not their sum.
    const summaries = this.nav.refreshSummaries();
    await this.settings.load();
    await Promise.all([workspace, profile, summaries]);
    // A damaged workspace keeps the start screen, which says so.
    await this.nav.openFirstScreen(
      this.local.getState().workspaceError !== null ||
        this.deps.serverChat?.() === true,
    );
  }

  refreshSummaries(): Promise<void> {
    return this.nav.refreshSummaries();
  }

  // ---- settings ----------------------------------------------------------

  /** Null once the host has stored the record, else the reason it refused. */
  saveSettings(next: unknown): Promise<string | null> {
    return this.settings.save(next);
  }

  updateSettings(
    change: (current: Settings) => Partial<Settings>,
  ): Promise<string | null> {
    return this.settings.update(change);
  }

  async toggleStreamerMode(): Promise<void> {
    await this.settings.update((s) => ({ streamerMode: !s.streamerMode }));
  }

  // ---- navigation --------------------------------------------------------

  title(): string {
    return this.nav.title();
  }

  channels(): ChannelSummary[] {
    return this.nav.channels();
  }

  navigate(section: Exclude<Section, "channel">, fromHistory = false): void {
    this.nav.navigate(section, fromHistory);
  }

  setUserKey(
    userKey: string | null,
    knownChannel?: (channelId: string) => boolean,
  ): void {
    this.nav.setUserKey(userKey, knownChannel);
  }

  togglePin(target: NavTarget): void {
    this.nav.togglePin(target);
  }

  openSettings(categoryId: string | null = null): void {
    this.nav.openSettings(categoryId);
  }

  openChannel(
    channelId: string,
    name: string | null = null,
    fromHistory = false,
  ): Promise<void> {
    return this.nav.openChannel(channelId, name, fromHistory);
  }

  createChannel(name: string): Promise<string | null> {
    return this.nav.createChannel(name);
  }

  stepChannel(
    step: 1 | -1,
    list?: readonly ChannelEntry[],
  ): Promise<void> | void {
    return this.nav.stepChannel(step, list);
  }

  back(): void {
    this.nav.back();
  }

  forward(): void {
    this.nav.forward();
  }

  // ---- local identity and workspace ------------------------------------

  saveWorkspace(change: {
    name: string;
    icon: string;
  }): Promise<string | null> {
    return this.local.saveWorkspace(change);
  }

  saveProfile(change: CommandArgs<"update_profile">): Promise<string | null> {
    return this.local.saveProfile(change);
  }

  setCustomStatus(status: CustomStatus | null): Promise<string | null> {
    return this.local.setCustomStatus(status);
  }

  setPalette(open: boolean): void {
    this.palette.setOpen(open);
  }
}
