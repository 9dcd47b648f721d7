/**
 * The community mode of the main surface: the rail of saved communities,
 * what the sidebar shows of the server (categories, rooms, the call, the
 * own card), the member pane, member cards, typing and the assigned comms.
 */
import { useEffect, useMemo, useRef, useState } from "react";
import { useExternal } from "../../ui/kit/store";
import { useEffectOn } from "../../ui/kit/effectOn";
import {
  CardCache,
  ProfileCache,
  type ProfileCard,
} from "../../base/community/cards";
import { AssignedComms, type CommsState } from "../../base/community/comms";
import type {
  CategoryRecord,
  ChannelRecord,
} from "../../base/community/groups";
import {
  type RailConnection,
  addCommunity,
  moveCommunity,
  railEntries,
  refreshIdentity,
  removeCommunity,
  renameCommunity,
  switchCommunity,
} from "../../base/community/rail";
import { type RoomMembers, roomMembers } from "../../base/community/rooms";
import { TypingNotifier, typingLine } from "../../base/community/typing";
import type { Clock, KeyValueStore } from "../../base/env";
import { addressKey } from "../../base/server/address";
import type { Settings } from "../../base/settings/record";
import { isList, isObject } from "../../base/server/domain";
import type {
  MemberAction,
  MemberCardServices,
  MemberDescription,
} from "../../ui/community/MemberCards";
import {
  type MemberGroups,
  memberGroups,
} from "../../base/community/memberGroups";
import { type PaneMember, PaneRows } from "../../base/community/paneMembers";
import type { CallView } from "../../ui/community/ShellParts";
import type { CommunityRailProps } from "../../ui/community/CommunityRail";
import type { RootStore } from "../root/store";
import type { ServerShell } from "../server/shell";
import { shrinkIcon } from "./icon";
import { callStatus, type ShellVoice, standInVoice } from "./voice";
import { activeOperations } from "../../base/ops/rail";
import { attentionCount } from "../../base/dock/model";
import { memberShown, shownName } from "../../base/kit/identity";

type T = (key: string, values?: Record<string, string | number>) => string;

export interface Community {
  /**
   * The rail, but for its call, which follows the calls (`call()`), and its
   * unread count, which follows the channels (`FollowChannels`).
   */
  rail: Omit<CommunityRailProps, "callChannel" | "activeUnread">;
  /** Everything below exists only while the server's data is shown. */
  live: boolean;
  channelRecords: ChannelRecord[];
  categories: CategoryRecord[];
  /**
   * Calls, operations and the dock change without the shell: what is drawn
   * of them is read when drawn, by views that follow them (`FollowCalls`).
   */
  rooms(): Map<string, RoomMembers>;
  /** What the rooms show, as text, to tell whether a change moved them. */
  roomsKey(): string;
  call(): CallView | null;
  capabilities: string[];
  lanes(): string[];
  /** The member pane's rows, grouped, as presence has them now: the pane follows presence itself. */
  members(): MemberGroups<PaneMember>;
  /** "@" offers the names of everyone with a presence. */
  memberNames(): string[];
  comms: CommsState;
  commsControl: AssignedComms;
  cards: MemberCardServices;
  /** Who is typing in the open channel now: the chat view follows presence itself. */
  typingText(): string | null;
  onTyping(text: string | null): void;
  mention: { name: string; nonce: number } | null;
  voice: ShellVoice;
  self: { id: string; name: string; handle: string; presence: string } | null;
  leaveCall(): void;
  toggleMute(): void;
  toggleDeafen(): void;
  /** Whether a time in a call shows: the own call, or anyone in a room. */
  callTimes(): boolean;
  /** What on the dock needs the user; 0 until the dock is loaded. */
  dockAttention(): number;
  currentOperation(): {
    id: string;
    name: string;
    status: string;
    detail: string;
  } | null;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");
const NO_MEMBERS: never[] = [];
const NO_GROUPS = memberGroups<PaneMember>([]);
const IGNORED_ROLES = new Set(["member", "everyone", "@everyone"]);

export function useCommunity(args: {
  link: {
    switchTo(a: string): void;
    resolve(t: string): string | null;
    disconnect(): void;
  } | null;
  server: ServerShell;
  store: RootStore;
  settings: Settings;
  settingsLoaded: boolean;
  activeChannelId: string | null;
  section: string;
  clock: Clock;
  t: T;
  /** The pages' per-user storage, for the last channel of each community. */
  storage?: KeyValueStore;
  /** The voice layer; a stand-in keeps only its states until one is given. */
  voice?: ShellVoice;
  /** What else forgets the old community when the rail switches (its notifications). */
  onLeaveCommunity?(): void;
}): Community {
  const { server, store, settings, t, clock } = args;
  const conn = server.view?.connection ?? null;
  const address = server.view?.address ?? "";
  const state = server.conn.state;
  const online = state === "online";
  const live = server.live;
  const account = conn?.account ?? null;
  const selfId = account?.id ?? "";
  const standIn = useMemo(() => standInVoice(), []);
  const voice = args.voice ?? standIn;
  useExternal(
    voice.subscribe,
    () =>
      voice.room() +
      voice.mediaState() +
      String(voice.onAir()) +
      voice.speakingIds().join() +
      String(voice.muted()) +
      String(voice.deafened()),
  );

  // ---- the rail ---------------------------------------------------------
  const guard = useRef(new Set<string>());
  const signIns =
    server.view && "signIns" in server.view ? Number(server.view.signIns) : 0;
  useEffect(() => guard.current.clear(), [signIns]);
  const saved = settings.savedCommunities;
  const save = (list: typeof saved) => {
    if (list !== saved)
      void store.updateSettings(() => ({ savedCommunities: list }));
  };
  const railConnection: RailConnection = online
    ? "online"
    : state === "connecting" || state === "reconnecting"
      ? "connecting"
      : "offline";

  // Read when asked: the call state lives in the connection and changes
  // without the shell.
  const activeCall = () =>
    conn && live
      ? (conn.channelList().find((c) => conn.inCall(c.id)) ?? null)
      : null;

  // The voice layer leaves the server's call its media are in; only a call
  // held without them is left here, so the server hears one leave.
  const leaveCall = () => {
    const call = activeCall();
    const left = voice.leave();
    if (call && left !== call.id) conn?.leaveCall(call.id);
  };
  // A window that closes or reloads mid-call leaves the call: nothing of
  // this page's media outlives it, and the others must not keep a ghost.
  const inCallNow = useRef(activeCall);
  inCallNow.current = activeCall;
  useEffect(() => {
    if (!conn) return;
    const gone = () => {
      const call = inCallNow.current();
      if (call) conn.leaveCall(call.id);
    };
    window.addEventListener("pagehide", gone);
    return () => window.removeEventListener("pagehide", gone);
  }, [conn]);

  const identity = conn?.communityIdentity();
  const identityKey = JSON.stringify(identity ?? null);
  useEffectOn([online, args.settingsLoaded, identityKey, address], () => {
    if (!online || !args.settingsLoaded || !identity || !address) return;
    let stale = false;
    void shrinkIcon(identity.iconImage).then((iconImage) => {
      if (stale) return;
      const current = store.settings.settings.savedCommunities;
      const next = refreshIdentity(
        current,
        address,
        { name: identity.name, icon: identity.icon, iconImage },
        guard.current,
      );
      if (next !== current)
        void store.updateSettings(() => ({ savedCommunities: next }));
    });
    return () => {
      stale = true;
    };
  });

  const rail: Community["rail"] = {
    communities: railEntries(saved, address),
    activeKey: address,
    connection: railConnection,
    onSelect(key) {
      switchCommunity(address, key, {
        leaveCall,
        resetNavigation: () => store.nav.resetForCommunity(),
        forget: () => args.onLeaveCommunity?.(),
        switchTo: (to) => args.link?.switchTo(to),
      });
    },
    onAdd(input) {
      const result = addCommunity(
        saved,
        input,
        (x) => args.link?.resolve(x) ?? null,
      );
      if (!result.ok) return { error: result.error, shown: result.shown };
      save(result.list);
      return null;
    },
    onRename: (key, label) => save(renameCommunity(saved, key, label)),
    onMove: (key, step) => save(moveCommunity(saved, key, step)),
    onRemove(key, how) {
      if (how !== "now") guard.current.add(key.toLowerCase());
      if (how === "disconnect") {
        leaveCall();
        args.link?.disconnect();
      }
      save(removeCommunity(saved, key));
    },
  };

  // ---- cards ------------------------------------------------------------
  const cards = useMemo(() => new CardCache(clock, null), [clock]);
  const profiles = useMemo(() => new ProfileCache(clock), [clock]);
  const sessionKey = online && selfId ? `${addressKey(address)}|${selfId}` : "";
  const fetchCards =
    conn && online
      ? async (ids: string[]): Promise<ProfileCard[]> => {
          const answer = await conn.client.request("ops.profile.cards", {
            accountIds: ids.slice(0, 8),
          });
          return isList(answer)
            ? (answer.filter(
                (c) => isObject(c) && typeof c.accountId === "string",
              ) as ProfileCard[])
            : [];
        }
      : null;
  cards.setSession(sessionKey, fetchCards);
  profiles.setSession(sessionKey);
  useEffect(() => {
    if (!conn) return;
    return conn.onProfileCardChanged((id) => cards.invalidate(id));
  }, [conn, cards]);
  // Places are the account's once its channels are known, so older lists
  // keep only channels that still exist.
  const channelsKnown = live && conn ? conn.channelList().length > 0 : false;
  // Without a live account (signed out, disconnected, another community on
  // its way) nothing is read or written under the previous account's key.
  useEffect(() => {
    if (!live) store.setUserKey(null);
    if (!sessionKey || !channelsKnown || !conn) return;
    const ids = new Set(conn.channelList().map((c) => c.id));
    store.setUserKey(sessionKey, (id) => ids.has(id));
  }, [sessionKey, channelsKnown, live, conn, store]);

  // The chat shows the server's channels while live: a channel open from
  // elsewhere (the local store, another community) is let go, so the
  // first-channel rule below picks one of this community's.
  const activeId = args.activeChannelId;
  const activeKnown =
    !live ||
    activeId === null ||
    !channelsKnown ||
    (conn?.channelList().some((c) => c.id === activeId) ?? false);
  useEffect(() => {
    if (!activeKnown) store.nav.forgetChannel();
  }, [activeKnown, store.nav]);
  // And the other way: once the link is no longer live (signed out,
  // disconnected) the chat is the local one, so a server channel left open
  // is let go too.
  const wasLive = useRef(live);
  useEffect(() => {
    const ended = wasLive.current && !live;
    wasLive.current = live;
    if (!ended || activeId === null) return;
    if (!store.channels().some((c) => c.channelId === activeId))
      store.nav.forgetChannel();
  }, [live, activeId, store]);

  // ---- rooms and members --------------------------------------------------
  const snapshot = () => (conn?.ops.loaded ? conn.ops.data : null);
  // Read when drawn, not when the shell renders: presence changes many times
  // a second and the views that draw it follow it on their own.
  const presences = {
    get: (id: string) => (conn ?? server.conn).presences.get(id),
  };
  const channelRecords: ChannelRecord[] =
    live && conn
      ? conn.channelList().map((c) => ({
          id: c.id,
          name: shownName(c.name),
          kind: text(c.kind) || "text",
          categoryId: text(c.categoryId),
          position: typeof c.position === "number" ? c.position : 0,
        }))
      : [];
  const categories: CategoryRecord[] =
    live && conn
      ? conn.categories
          .filter((c) => typeof c.id === "string")
          .map((c) => ({
            id: String(c.id),
            name: text(c.name),
            position: typeof c.position === "number" ? c.position : 0,
          }))
      : [];
  const nameOf = (id: string) =>
    memberShown(conn?.displayNameOf(id), t("common.unknownMember"));
  const rooms = () => {
    const out = new Map<string, RoomMembers>();
    if (!live || !conn) return out;
    const ops = snapshot();
    const callId = activeCall()?.id ?? null;
    for (const c of channelRecords) {
      const room = roomMembers({
        channel: c,
        participants: conn.callParticipants(c.id),
        presences: conn.presences,
        snapshot: ops,
        selfId,
        speaking: new Set(voice.speakingIds()),
        activeCallChannelId: callId,
        selfDeafened: voice.deafened(),
        nameOf,
      });
      if (room.kind !== "none") out.set(c.id, room);
    }
    return out;
  };

  /**
   * What the rooms show, as text: an operations change that leaves it as it
   * was (nearly all of them, in a busy organisation) redraws no room.
   */
  const roomsKey = () => JSON.stringify([...rooms()]);

  const rolesOf = (id: string) =>
    (conn?.memberRoleIds(id) ?? [])
      .map((rid) => conn?.role(rid))
      .filter((r) => r !== undefined)
      .sort((a, b) => Number(a.position ?? 0) - Number(b.position ?? 0));
  const statusText = (id: string) => {
    const s = presences.get(id)?.customStatus;
    return s ? [s.emoji ?? "", s.text].filter(Boolean).join(" ") : "";
  };
  const activityOf = (id: string) => {
    const a = presences.get(id)?.activity;
    return isObject(a) && typeof a.name === "string"
      ? {
          gameId: text(a.gameId) || a.name,
          name: a.name,
          startedAt: text(a.startedAt),
        }
      : null;
  };
  // Read when drawn, since the pane follows presence itself; built again
  // only for what changed, as at tens of thousands of members a build per
  // draw would stall every message.
  const serverMembers = live && conn ? conn.members() : NO_MEMBERS;
  const paneRows = useMemo(() => new PaneRows(), []);
  const members = (): MemberGroups<PaneMember> =>
    live && conn
      ? paneRows.of(
          conn.members(),
          conn.roles(),
          conn.presences,
          conn.presence.changeLog,
        )
      : NO_GROUPS;
  // Who has a presence changes far less often than their presence, so the
  // names are listed again only when someone new appears or names arrive.
  const names = useMemo(
    () => ({ key: [] as unknown[], list: [] as string[] }),
    [],
  );
  const memberNames = (): string[] => {
    const map = (conn ?? server.conn).presences;
    const key = [conn, map, map.size, conn?.names.state];
    if (key.some((k, i) => k !== names.key[i])) {
      names.key = key;
      names.list = [...map.keys()].map(nameOf);
    }
    return names.list;
  };

  // ---- assigned comms -------------------------------------------------------
  const commsControl = useMemo(
    () =>
      new AssignedComms(
        {
          joinCallResult: async (channelId) => {
            if (!conn) return { ok: false, code: null, message: "offline" };
            const r = await conn.joinCallResult(channelId);
            return r;
          },
          leaveCall: (channelId) => conn?.leaveCall(channelId),
          setCallMuted: (channelId, muted) =>
            conn?.setCallMuted(channelId, muted),
          lastSelfMuted: (channelId) => conn?.lastSelfMuted(channelId),
        },
        voice,
        clock,
      ),
    [conn, voice, clock],
  );
  useEffect(() => () => commsControl.dispose(), [commsControl]);
  // A call joined from the voice strip is the user's own choice too.
  useEffect(
    () => voice.onUserJoin?.((channelId) => commsControl.userChose(channelId)),
    [voice, commsControl],
  );
  const comms = useExternal(commsControl.subscribe, commsControl.getState);
  const capabilities = live && conn ? conn.capabilities() : [];
  const updateComms = () => {
    commsControl.update({
      snapshot: snapshot(),
      selfId,
      clientAllowsAutoJoin: settings.autoJoinComms,
      inCallChannelId: activeCall()?.id ?? null,
      dismissed: new Set(),
      managesOperations:
        capabilities.includes("manageOperations") ||
        capabilities.includes("administrator"),
      online,
      context: `${address}|${selfId}`,
    });
  };
  useEffect(updateComms);
  // Operations and calls change without the shell: the comms follow them here.
  const commsNow = useRef(updateComms);
  commsNow.current = updateComms;
  useEffect(() => {
    if (!conn) return;
    const update = () => commsNow.current();
    const stops = [conn.ops.subscribe(update), conn.calls.subscribe(update)];
    return () => stops.forEach((stop) => stop());
  }, [conn]);

  // ---- the call -------------------------------------------------------------
  const call = (): CallView | null => {
    const active = activeCall();
    return active && conn
      ? {
          channelId: active.id,
          channelName: active.name,
          status: callStatus(
            state,
            voice.mediaState(),
            voice.room() === active.id,
          ),
          joinedAt: text(
            conn.callParticipants(active.id).find((p) => p.userId === selfId)
              ?.joinedAt,
          ),
          micMuted: voice.muted(),
          deafened: voice.deafened(),
          onAir: voice.room() === active.id && voice.onAir(),
          pttKey: voice.pttKey(),
          serverDown: state !== "online",
        }
      : null;
  };

  // ---- received messages ----------------------------------------------------
  // The open channel, when the window has the focus, is read at once; any
  // other message moves the server's unread counts, so they are fetched again.
  const openChannelRef = useRef<string | null>(null);
  const openChannel = args.section === "channel" ? args.activeChannelId : null;
  openChannelRef.current = openChannel;
  // Read marks of a busy channel wait up to a second; leaving the channel
  // sends the waiting one at once, before anything arrives unseen.
  useEffect(() => {
    if (!conn || !openChannel) return;
    return () => conn.settleRead(openChannel);
  }, [conn, openChannel]);
  useEffect(() => {
    if (!conn) return;
    const previous = conn.onMessage;
    const mine = (m: { channelId: string }) => {
      previous?.(m as never);
      const open = openChannelRef.current;
      if (m.channelId === open && document.hasFocus()) conn.markRead(open);
      else void conn.loadSummaries().catch(() => {});
    };
    conn.onMessage = mine;
    return () => {
      if (conn.onMessage === mine) conn.onMessage = previous;
    };
  }, [conn]);

  // ---- the last channel of this community ----------------------------------
  // Opening a channel remembers it per community and account. Once online
  // with no channel chosen, the remembered one (else the first listed) is
  // chosen and opened at once, over any section but the dock; chosen while
  // the dock shows, or after the user moved elsewhere while the channels
  // were still coming in, it opens when the channel section is next shown.
  const lastKey = selfId
    ? `corvalen.community.lastChannel.v1:${address.toLowerCase()}|${selfId}`
    : null;
  const storage = args.storage;
  // Only one of this community's channels is remembered: a local channel
  // still open as the session comes up must not take the remembered one's
  // place, or the start after it opens the first listed channel instead.
  const activeListed =
    live && activeId !== null
      ? (conn?.channelList().some((c) => c.id === activeId) ?? false)
      : false;
  useEffectOn(
    [live, args.activeChannelId, args.section, lastKey, activeListed],
    () => {
      if (
        live &&
        lastKey &&
        activeListed &&
        args.activeChannelId &&
        args.section === "channel"
      )
        storage?.set(lastKey, args.activeChannelId);
    },
  );
  const chosen = useRef<{ key: string; id: string; name: string } | null>(null);
  const onlineSection = useRef<string | null>(null);
  if (!online) onlineSection.current = null;
  else onlineSection.current ??= args.section;
  const firstListed = server.channels[0]?.channelId ?? null;
  useEffectOn(
    [online, args.section, args.activeChannelId, firstListed, lastKey],
    () => {
      if (!online || !lastKey || args.activeChannelId || !firstListed) return;
      if (chosen.current?.key !== lastKey) {
        const stored = storage?.get(lastKey) ?? null;
        const listed = server.channelsNow();
        const pick = listed.find((c) => c.channelId === stored) ?? listed[0]!;
        chosen.current = { key: lastKey, id: pick.channelId, name: pick.name };
        const atOnce =
          args.section !== "dock" && args.section === onlineSection.current;
        if (!atOnce && args.section !== "channel") return;
      } else if (args.section !== "channel") return;
      void store.openChannel(chosen.current.id, chosen.current.name);
    },
  );

  // ---- typing and mentions --------------------------------------------------
  const notifier = useRef<{ channelId: string; n: TypingNotifier } | null>(
    null,
  );
  const channelId = args.activeChannelId;
  const onTyping = (value: string | null) => {
    if (!conn || !channelId || !settings.showTyping) return;
    if (notifier.current?.channelId !== channelId) {
      notifier.current?.n.stop();
      notifier.current = {
        channelId,
        n: new TypingNotifier(clock, (typing) =>
          conn.sendTyping(channelId, typing),
        ),
      };
    }
    if (value === null) notifier.current.n.stop();
    else notifier.current.n.changed(value);
  };
  const typingText = () => {
    const line =
      live && channelId && settings.showTyping
        ? typingLine(
            (conn ?? server.conn).typing.get(channelId) ?? [],
            selfId,
            nameOf,
          )
        : null;
    return line ? t(line.key, line.values) : null;
  };
  const useRefVolumes = useRef(new Map<string, number>());
  const [mention, setMention] = useState<{
    name: string;
    nonce: number;
  } | null>(null);

  const describeMember = (id: string): MemberDescription => {
    const inCall = channelRecords.find((c) =>
      conn?.callParticipants(c.id).some((p) => p.userId === id),
    );
    return {
      presence: presences.get(id)?.state ?? "offline",
      statusText: statusText(id),
      activity: activityOf(id),
      roles: rolesOf(id)
        .map((r) => text(r.name))
        .filter((n) => n && !IGNORED_ROLES.has(n.toLowerCase())),
      voice:
        inCall && conn
          ? {
              channelName: inCall.name,
              joinedAt: text(
                conn.callParticipants(inCall.id).find((p) => p.userId === id)
                  ?.joinedAt,
              ),
            }
          : null,
      inCommunity:
        serverMembers.length === 0 ||
        id === selfId ||
        serverMembers.some((m) => m.id === id),
    };
  };

  const textChannel =
    args.section === "channel" && channelId
      ? channelRecords.find((c) => c.id === channelId && c.kind !== "voice")
      : undefined;
  const memberActions = (id: string, name: string): MemberAction[] => {
    const myCall = activeCall();
    const inMyCall = myCall
      ? (conn?.callParticipants(myCall.id).some((p) => p.userId === id) ??
        false)
      : false;
    const muted = voice.volumeOf(id) === 0;
    const remembered = useRefVolumes.current;
    return [
      {
        id: "mention",
        label: textChannel
          ? t("member.mentionIn", { channel: textChannel.name })
          : t("member.mention"),
        scope: "community",
        unavailable: textChannel ? null : t("member.mentionNeedsChannel"),
        run: () => setMention({ name, nonce: Date.now() }),
      },
      {
        id: muted ? "unmute-for-me" : "mute-for-me",
        label: muted ? t("member.unmuteForMe") : t("member.muteForMe"),
        scope: "personal",
        unavailable: !myCall
          ? t("member.notInCall")
          : !inMyCall
            ? t("member.notInYourCall", { name })
            : null,
        run: () => {
          if (muted) voice.setVolume(id, remembered.get(id) ?? 100);
          else {
            const before = voice.volumeOf(id);
            remembered.set(id, before === 0 ? 100 : before);
            voice.setVolume(id, 0);
          }
        },
      },
    ];
  };

  const cardServices: MemberCardServices = {
    cards,
    profiles,
    online,
    selfId,
    localProfile: store.local.getState().profile,
    now: () => clock.now(),
    fetchProfile: async (id) => {
      if (!conn) return null;
      const answer = await conn.client.request("ops.profile.get", {
        accountId: id,
      });
      return isObject(answer) ? answer : null;
    },
    nameOf,
    describeMember,
    memberActions,
    onEditProfile: () => store.navigate("profile"),
  };

  const lanes = () => {
    const dock = conn?.dock.data;
    return isObject(dock) && isList(dock.lanes)
      ? dock.lanes.filter((l): l is string => typeof l === "string")
      : [];
  };

  const selfPresence = presences.get(selfId)?.state ?? server.presence;

  const callTimes = () =>
    activeCall() !== null ||
    [...rooms().values()].some((r) => r.connectedCount > 0);

  const dockAttention = () =>
    online && conn?.dock.loaded ? attentionCount(conn.dock.data) : 0;
  const currentOperation = () => {
    const active =
      live && conn ? activeOperations(conn.dock.data)[0] : undefined;
    return active
      ? {
          id: active.operationId,
          name: active.name,
          status: active.status,
          detail: [active.unitName, active.role].filter(Boolean).join(" · "),
        }
      : null;
  };
  return {
    rail,
    live,
    channelRecords,
    categories,
    rooms,
    roomsKey,
    call,
    capabilities,
    lanes,
    members,
    memberNames,
    comms,
    commsControl,
    cards: cardServices,
    typingText,
    onTyping,
    mention,
    voice,
    self:
      live && account
        ? {
            id: selfId,
            name: String(account.displayName || account.username || selfId),
            handle: String(account.username ?? ""),
            presence: selfPresence,
          }
        : null,
    leaveCall,
    callTimes,
    currentOperation,
    dockAttention,
    toggleMute() {
      const active = activeCall();
      if (!active || !conn) return;
      const next = !voice.muted();
      voice.setMuted(next);
      if (!args.voice) conn.setCallMuted(active.id, next);
      if (!next) commsControl.userUnmuted();
    },
    toggleDeafen() {
      voice.setDeafened(!voice.deafened());
    },
  };
}
