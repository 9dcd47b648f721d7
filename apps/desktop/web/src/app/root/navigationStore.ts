import type { KeyValueStore } from "../../base/env";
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
  type ChannelEntry,
  shownUnread,
  sidebarOrder,
  stepChannel,
  windowTitle,
} from "../../base/root/channels";
import { type HostBridge, failureText } from "../../platform/host/bridge";
import type { ChannelSummary } from "../../platform/host/records";
import { FeatureStore } from "./featureStore";

export interface FocusRequest {
  categoryId: string | null;
  nonce: number;
}

export interface NavigationState {
  section: Section;
  activeChannelId: string | null;
  activeChannelName: string | null;
  history: NavHistory;
  pins: NavTarget[];
  recents: NavTarget[];
  /** Server address and account of the signed-in user; none in local mode. */
  userKey: string | null;
  summaries: ChannelSummary[];
  settingsFocus: FocusRequest | null;
}

/** The channel open when the local workspace was last used. */
export const LOCAL_LAST_CHANNEL_KEY = "corvalen.local.lastChannel.v1";

export interface NavigationDeps {
  host: HostBridge;
  storage: KeyValueStore;
  /** Whether the settings in force show unread counts. */
  showUnread(): boolean;
  /** Opens a channel's messages on the local chat store. */
  openLocalChat(channelId: string): Promise<void>;
  /** True while the chat runs on a community server: its channels never open in the local store. */
  serverChat?(): boolean;
}

/**
 * Where the user is: the section, the open channel, history, pins and
 * recents, and the local channel list the sidebar and the title count from.
 */
export class NavigationStore extends FeatureStore<NavigationState> {
  private nonce = 0;

  constructor(private readonly deps: NavigationDeps) {
    super({
      section: "dock",
      activeChannelId: null,
      activeChannelName: null,
      history: startHistory(),
      pins: readPins(deps.storage, null),
      recents: readRecents(deps.storage, null),
      userKey: null,
      summaries: [],
      settingsFocus: null,
    });
  }

  title(): string {
    const s = this.state;
    return windowTitle(
      shownUnread(s.summaries, s.activeChannelId, this.deps.showUnread()),
    );
  }

  /** The channel list as the sidebar shows it. */
  channels(): ChannelSummary[] {
    const s = this.state;
    return sidebarOrder(
      shownUnread(s.summaries, s.activeChannelId, this.deps.showUnread()),
    );
  }

  async refreshSummaries(): Promise<void> {
    try {
      const summaries = await this.deps.host.invoke("get_channel_summaries");
      if (Array.isArray(summaries)) this.set({ summaries });
    } catch {
      /* the list keeps what it had; the next refresh tries again */
    }
  }

  /**
   * Local mode has no dock to start on: the channel open last time, else the
   * channel section with its first-channel prompt. A place the user chose
   * while loading wins; `stay` keeps the start screen (a damaged workspace,
   * or a chat on a community server).
   */
  async openFirstScreen(stay: boolean): Promise<void> {
    if (this.state.section !== "dock" || this.disposed || stay) return;
    let last: string | null = null;
    try {
      last = this.deps.storage.get(LOCAL_LAST_CHANNEL_KEY);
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

  navigate(section: Exclude<Section, "channel">, fromHistory = false): void {
    const patch: Partial<NavigationState> = { section };
    if (!fromHistory) this.visit(patch, { section });
    this.set(patch);
  }

  /** A place the user went to on purpose: into history and recents. */
  private visit(patch: Partial<NavigationState>, target: NavTarget): void {
    patch.history = pushTarget(this.state.history, target);
    patch.recents = recordRecent(
      this.deps.storage,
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
    const storage = this.deps.storage;
    if (userKey && knownChannel)
      migrateUnscoped(storage, userKey, (t) =>
        t.section === "channel" ? knownChannel(t.channelId) : true,
      );
    this.set({
      userKey,
      pins: readPins(storage, userKey),
      recents: readRecents(storage, userKey),
    });
  }

  /**
   * Another community replaces this one: nothing of the old one stays open,
   * history starts again at the dock.
   */
  resetForCommunity(): void {
    const section =
      this.state.section === "channel" ? "dock" : this.state.section;
    this.set({
      section,
      activeChannelId: null,
      activeChannelName: null,
      history: startHistory(),
    });
  }

  /** The open channel is not one of the chat's channels; the first-channel rule picks again. */
  forgetChannel(): void {
    if (this.state.activeChannelId === null) return;
    this.set({ activeChannelId: null, activeChannelName: null });
  }

  togglePin(target: NavTarget): void {
    this.set({
      pins: togglePin(
        this.deps.storage,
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
    const patch: Partial<NavigationState> = {
      section: "channel",
      activeChannelId: channelId,
      activeChannelName: name ?? known?.name ?? null,
    };
    if (!fromHistory) this.visit(patch, { section: "channel", channelId });
    this.set(patch);
    // A community's channel is remembered per account by the community view.
    if (this.deps.serverChat?.()) return;
    try {
      this.deps.storage.set(LOCAL_LAST_CHANNEL_KEY, channelId);
    } catch {
      /* a storage that refuses only forgets the last channel */
    }
    await this.deps.openLocalChat(channelId);
  }

  /** Creates a local channel and opens it; answers the refusal text, or null. */
  async createChannel(name: string): Promise<string | null> {
    let channel;
    try {
      channel = await this.deps.host.invoke("create_channel", { name });
    } catch (error) {
      return failureText(error);
    }
    await this.refreshSummaries();
    await this.openChannel(channel.id, channel.name);
    return null;
  }

  /**
   * The next or previous channel of the list the chat shows (the server's
   * while on a community, else the local one).
   */
  stepChannel(
    step: 1 | -1,
    list: readonly ChannelEntry[] = this.channels(),
  ): Promise<void> | void {
    const next = stepChannel(list, this.state.activeChannelId, step);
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
}
