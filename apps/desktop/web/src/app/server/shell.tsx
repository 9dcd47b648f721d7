import { useMemo, useState } from "react";
import { useEffectOn } from "../../ui/kit/effectOn";
import type { ChannelEntry } from "../../base/root/channels";
import { shownUnread, sidebarOrder } from "../../base/root/channels";
import type { Section } from "../../base/root/sections";
import type { ConnectionView } from "../../base/connection/connection";
import { errorText } from "../../base/server/errors";
import type { Settings } from "../../base/settings/record";
import type { CustomStatus } from "../../platform/host/records";
import { useI18n, useServices } from "../../ui/context";
import { ConnectForm } from "../../ui/server/ConnectForm";
import { ConnectionBadge } from "../../ui/server/ConnectionBadge";
import { PresenceSelector } from "../../ui/server/PresenceSelector";
import { TrustPrompt } from "../../ui/server/TrustPrompt";
import type { LinkView } from "../../ui/server/port";
import { useConnection, useLink } from "../../ui/server/useConnection";
import type { ServerChat } from "./chat";
import { serverCode } from "./code";
import type { ServerLink } from "./link";
import { shownName } from "../../base/kit/identity";

export interface ServerShell {
  link: ServerLink | null;
  view: LinkView | null;
  conn: ConnectionView;
  /** "online" or "reconnecting": the shell shows the server's data. */
  live: boolean;
  channels: ChannelEntry[];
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

const NO_LINK = {
  subscribe: () => () => {},
  getState: () => null,
};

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
  const current = useConnection(connection);
  // A remembered session reads as connecting from the first screen on, while
  // the link is still starting.
  const conn = !connection && view?.resuming ? RESUMING : current;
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

  let channels: ChannelEntry[] = [];
  if (connection && live) {
    const summaries = connection.channelSummaries();
    const entries: ChannelEntry[] =
      summaries.length > 0
        ? summaries.map((s) => ({
            channelId: String(s.channelId),
            name: shownName(String(s.name ?? "")),
            unread: Number(s.unread ?? 0),
            lastPreview:
              typeof s.lastPreview === "string" ? s.lastPreview : null,
            lastAt: typeof s.lastAt === "string" ? s.lastAt : null,
          }))
        : connection.channelList().map((c) => ({
            channelId: c.id,
            name: shownName(c.name),
            unread: connection.unreadIn(c.id),
            lastPreview: null,
            lastAt: null,
          }));
    channels = sidebarOrder(
      shownUnread(entries, activeChannelId, settings.showUnreadBadge),
    );
  }
  const account = connection?.account;
  const self = account?.id ? conn.presences.get(account.id) : undefined;
  return {
    link: link ?? null,
    view,
    conn,
    live,
    channels,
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
    presence: self?.state ?? chosen,
    chat,
    people: connection
      ? {
          selfId: connection.selfId(),
          nameOf: (id) => shownName(connection.displayNameOf(id)),
        }
      : undefined,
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

/** The header's part of the link: waiting messages, presence and the connection badge. */
export function ServerHeader({ shell }: { shell: ServerShell }) {
  const { t } = useI18n();
  return (
    <div className="cv-header-server">
      {shell.conn.pending > 0 && (
        <span
          className="cv-chip"
          title={t("server.queued.title")}
          data-testid="queued"
        >
          {t("server.queued", { count: shell.conn.pending })}
        </span>
      )}
      <PresenceSelector
        view={shell.conn}
        own={shell.presence}
        onChoose={(state) => shell.choosePresence(state)}
      />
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
