import { useMemo, useState, type ReactNode } from "react";
import { useEffectOn } from "../../ui/kit/effectOn";
import type { ChannelEntry } from "../../base/root/channels";
import { shownUnread, sidebarOrder } from "../../base/root/channels";
import type { Section } from "../../base/root/sections";
import type {
  ConnectionView,
  ServerConnection,
} from "../../base/connection/connection";
import { errorText } from "../../base/server/errors";
import type { Settings } from "../../base/settings/record";
import type { CustomStatus } from "../../platform/host/records";
import { useI18n, useServices } from "../../ui/context";
import { ConnectForm } from "../../ui/server/ConnectForm";
import { ConnectionBadge } from "../../ui/server/ConnectionBadge";
import { PresenceSelector } from "../../ui/server/PresenceSelector";
import { TrustPrompt } from "../../ui/server/TrustPrompt";
import type { LinkView } from "../../ui/server/port";
import {
  useConnection,
  useLink,
  useSelected,
} from "../../ui/server/useConnection";
import type { ServerChat } from "./chat";
import { serverCode } from "./code";
import type { ServerLink } from "./link";
import { memberShown, shownName } from "../../base/kit/identity";

export interface ServerShell {
  link: ServerLink | null;
  view: LinkView | null;
  conn: ConnectionView;
  /** "online" or "reconnecting": the shell shows the server's data. */
  live: boolean;
  /**
   * The channels under their names. Only a channel made, gone or renamed
   * draws the shell again, so their order, counts and previews here may be
   * older: what draws those follows them through `FollowChannels`, and what
   * acts on the order reads `channelsNow()`.
   */
  channels: ChannelEntry[];
  /** The channels as the sidebar draws them now, counts and previews included. */
  channelsNow(): ChannelEntry[];
  communityName: string;
  userName: string;
  sidebarLabel: string;
  presence: string;
  /** The chat view's source while live. */
  chat: ServerChat | null;
  people: { selfId: string; nameOf(userId: string): string } | undefined;
  canManageChannels: boolean;
  /** Makes a channel on the server; answers the refusal text, or null. */
  createChannel(name: string): Promise<string | null>;
  choosePresence(state: "online" | "idle" | "away"): void;
}

/** "online" or "reconnecting": the shell shows the server's data. */
export const isLive = (state: string | undefined): boolean =>
  state === "online" || state === "reconnecting";

const RESUMING: ConnectionView = {
  state: "connecting",
  lastError: null,
  presences: new Map(),
  online: 0,
  typing: new Map(),
  pending: 0,
};

const OFFLINE: ConnectionView = { ...RESUMING, state: "offline" };

const NO_LINK = {
  subscribe: () => () => {},
  getState: () => null,
};

interface ShellFacts {
  /** Changes of the link and of the quiet areas: the shell redraws at each. */
  version: number;
  channels: ChannelEntry[];
  /** The channel records behind the sidebar's rooms and categories. */
  records: unknown;
  /** The own presence's state. */
  self: string | undefined;
}

const NO_FACTS: ShellFacts = {
  version: 0,
  channels: [],
  records: null,
  self: undefined,
};

/** The same channels under the same names, in whatever order. */
const sameRoster = (a: ChannelEntry[], b: ChannelEntry[]) => {
  if (a.length !== b.length) return false;
  const names = new Map(a.map((x) => [x.channelId, x.name]));
  return b.every((y) => names.get(y.channelId) === y.name);
};

const sameEntries = (a: ChannelEntry[], b: ChannelEntry[]) =>
  a.length === b.length &&
  a.every((x, i) => {
    const y = b[i]!;
    return (
      x.channelId === y.channelId &&
      x.name === y.name &&
      x.unread === y.unread &&
      x.lastPreview === y.lastPreview &&
      x.lastAt === y.lastAt
    );
  });

const sameFacts = (a: ShellFacts, b: ShellFacts) =>
  a.version === b.version &&
  a.records === b.records &&
  a.self === b.self &&
  sameRoster(a.channels, b.channels);

function channelEntries(
  connection: ServerConnection,
  activeChannelId: string | null,
  showUnreadBadge: boolean,
): ChannelEntry[] {
  const summaries = connection.channelSummaries();
  const entries: ChannelEntry[] =
    summaries.length > 0
      ? summaries.map((s) => ({
          channelId: String(s.channelId),
          name: shownName(String(s.name ?? "")),
          unread: Number(s.unread ?? 0),
          lastPreview: typeof s.lastPreview === "string" ? s.lastPreview : null,
          lastAt: typeof s.lastAt === "string" ? s.lastAt : null,
        }))
      : connection.channelList().map((c) => ({
          channelId: c.id,
          name: shownName(c.name),
          unread: connection.unreadIn(c.id),
          lastPreview: null,
          lastAt: null,
        }));
  return sidebarOrder(shownUnread(entries, activeChannelId, showUnreadBadge));
}

/**
 * What the shell draws of the connection. Chat and presence change many
 * times a second; the shell redraws for them only when a channel was made,
 * removed or renamed or the own presence changed: a message moves a
 * channel's count and place, which only the sidebar and the unread badges
 * draw. Calls, operations and the dock it does not follow at all: the parts
 * of it that draw them follow them on their own.
 */
function useShellFacts(
  connection: ServerConnection | null,
  activeChannelId: string | null,
  settings: Settings,
): ShellFacts {
  return useSelected(
    [connection?.core.changes, connection?.chat, connection?.presence],
    () => {
      if (!connection) return NO_FACTS;
      const presences = connection.presences;
      const selfId = connection.selfId();
      return {
        version: connection.version,
        channels: channelEntries(
          connection,
          activeChannelId,
          settings.showUnreadBadge,
        ),
        records: connection.channelList(),
        self: selfId ? presences.get(selfId)?.state : undefined,
      };
    },
    sameFacts,
  );
}

/** What the shell takes from the server link: mode, channels and who is signed in. */
export function useServerShell(
  link: ServerLink | undefined,
  activeChannelId: string | null,
  settings: Settings,
  /** The local profile's custom status; undefined while there is no profile. */
  customStatus: CustomStatus | null | undefined,
): ServerShell {
  const view = useLink(link ?? (NO_LINK as never)) as LinkView | null;
  const connection = view?.connection ?? null;
  const facts = useShellFacts(connection, activeChannelId, settings);
  // A remembered session reads as connecting from the first screen on, while
  // the link is still starting.
  const conn =
    !connection && view?.resuming
      ? RESUMING
      : connection
        ? connection.snapshot()
        : OFFLINE;
  const [chosen, setChosen] = useState("online");
  const { host, translator } = useServices();
  const chat = useMemo(() => {
    const code = connection && serverCode.now();
    return connection && code
      ? new code.ServerChat(connection, host, (key) => translator.t(key))
      : null;
  }, [connection, host, translator]);
  // The local profile's custom status goes to the server whenever either changes.
  const online = conn.state === "online";
  const statusKey = JSON.stringify(customStatus);
  useEffectOn([online, connection, statusKey], () => {
    if (online && connection && customStatus !== undefined)
      connection.setCustomStatus(customStatus);
  }); // the status compared by its text
  const live = isLive(conn.state);

  const channels = connection && live ? facts.channels : [];
  // Kept while the names stay the same, so the chat's rows are not drawn
  // again for every change of the shell.
  const selfId = connection?.selfId() ?? "";
  const namesVersion = connection?.names.version ?? 0;
  const people = useMemo(() => {
    void namesVersion; // a name learnt gives a new one
    return connection
      ? {
          selfId,
          nameOf: (id: string) =>
            memberShown(
              connection.displayNameOf(id),
              translator.t("common.unknownMember"),
            ),
        }
      : undefined;
  }, [connection, selfId, namesVersion, translator]);
  const account = connection?.account;
  return {
    link: link ?? null,
    view,
    conn,
    live,
    channels,
    channelsNow: () =>
      connection && live
        ? channelEntries(connection, activeChannelId, settings.showUnreadBadge)
        : [],
    communityName: shownName(connection?.communityIdentity().name ?? ""),
    userName: shownName(
      String(account?.displayName || account?.username || ""),
    ),
    sidebarLabel:
      conn.state === "online"
        ? "online"
        : live || conn.state === "connecting"
          ? "connecting"
          : "offline",
    presence: facts.self ?? chosen,
    chat,
    people,
    canManageChannels: connection?.hasCapability("manageChannels") ?? false,
    async createChannel(name) {
      if (!connection) return null;
      try {
        await connection.createChannel(name);
        void connection.loadSummaries();
        return null;
      } catch (error) {
        return errorText(error);
      }
    },
    choosePresence(state) {
      setChosen(state);
      connection?.setPresence(state);
    },
  };
}

/**
 * Draws `children` with the channels' counts and previews as they are now,
 * following the chat on its own so that the rest of the shell is not drawn
 * again for each message. Without a live server, `local` as given.
 */
export function FollowChannels({
  shell,
  local,
  children,
}: {
  shell: ServerShell;
  local: ChannelEntry[];
  children: (channels: ChannelEntry[]) => ReactNode;
}) {
  const connection = shell.live ? (shell.view?.connection ?? null) : null;
  const channels = useSelected(
    [connection?.core.changes, connection?.chat],
    () => (connection ? shell.channelsNow() : local),
    sameEntries,
  );
  return children(channels);
}

/** The header's part of the link: waiting messages, presence and the connection badge. */
export function ServerHeader({ shell }: { shell: ServerShell }) {
  const { t } = useI18n();
  // The waiting messages and who is online change with chat and presence,
  // which the shell itself does not follow.
  const conn = useConnection(shell.view?.connection ?? null);
  return (
    <div className="cv-header-server">
      {conn.pending > 0 && (
        <span
          className="cv-chip"
          title={t("server.queued.title")}
          data-testid="queued"
        >
          {t("server.queued", { count: conn.pending })}
        </span>
      )}
      {/* Nobody signed in has a presence to choose; "Online" beside an
          offline badge would only contradict it. */}
      {shell.live && (
        <PresenceSelector
          view={conn}
          own={shell.presence}
          onChoose={(state) => shell.choosePresence(state)}
        />
      )}
      <ConnectionBadge state={shell.conn.state} />
    </div>
  );
}

/**
 * Under the header: while not online, the trust prompt when one is pending
 * and the connect form; online, who is signed in where, on the profile page.
 */
export function ServerPanel({
  link,
  shell,
  section,
}: {
  link: ServerLink;
  shell: ServerShell;
  section: Section;
}) {
  const view = shell.view;
  if (!view) return null;
  const online = shell.conn.state === "online";
  if (online && section !== "profile") return null;
  return (
    <div className="cv-server-panel" data-testid="server-panel">
      {!online && view.trust && (
        <TrustPrompt link={link} request={view.trust.request} />
      )}
      <ConnectForm link={link} view={view} conn={shell.conn} />
    </div>
  );
}
