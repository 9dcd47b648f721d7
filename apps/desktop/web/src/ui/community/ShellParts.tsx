import type { CommsState } from "../../base/community/comms";
import {
  type RoomMemberRow,
  type RoomMembers,
  elapsedMs,
  elapsedShort,
  elapsedSpoken,
} from "../../base/community/rooms";
import { useI18n } from "../context";
import { Button } from "../kit/basics";
import { Icon } from "../kit/icons";
import { Avatar, GameIcon, Name, PresenceDot } from "../kit/identity";
import { memberTrigger, useMemberCards } from "./MemberCards";

/** The rows under a voice or ops room in the channel list. */
export function RoomRows({ room, now }: { room: RoomMembers; now: number }) {
  const { t } = useI18n();
  const cards = useMemberCards();
  const title =
    room.kind === "ops"
      ? t("sidebar.members.opsRoom", { net: room.netName })
      : t("sidebar.members.voiceRoom");
  const spoken = (r: RoomMemberRow) => {
    const parts = [r.callsign ? `${r.callsign} (${r.name})` : r.name];
    if (r.role === "commander") parts.push(t("sidebar.member.commander"));
    if (r.role === "leader") parts.push(t("sidebar.member.leader"));
    parts.push(
      t(r.connected ? "sidebar.member.connected" : "sidebar.member.assigned"),
    );
    if (r.speaking) parts.push(t("sidebar.member.speaking"));
    if (r.muted) parts.push(t("sidebar.member.muted"));
    if (r.deafened) parts.push(t("sidebar.member.deafened"));
    if (r.streaming) parts.push(t("sidebar.member.streaming"));
    if (!r.connected) parts.push(t(`presence.${r.presence}`));
    if (r.activity?.name)
      parts.push(t("sidebar.member.playing", { game: r.activity.name }));
    if (r.connected && r.joinedAt)
      parts.push(
        t("sidebar.member.inVoice", {
          elapsed: elapsedSpoken(elapsedMs(r.joinedAt, now)),
        }),
      );
    return parts.join(", ");
  };
  return (
    <ul className="cv-room" aria-label={title} data-testid="room-rows">
      {room.rows.map((r) => (
        <li key={r.userId}>
          <div
            role="button"
            tabIndex={0}
            className={[
              "cv-room-row",
              !r.connected && "cv-room-away",
              r.speaking && "cv-room-speaking",
            ]
              .filter(Boolean)
              .join(" ")}
            data-testid="room-row"
            {...memberTrigger(cards, r.userId, r.name)}
          >
            {/* Read out in place of the marks drawn beside the name. */}
            <span className="cv-visually-hidden" data-testid="room-row-label">
              {spoken(r)}
            </span>
            <span className="cv-avatar-wrap" aria-hidden="true">
              <Avatar id={r.userId} name={r.name} size={18} />
              <PresenceDot state={r.presence} size={6} />
            </span>
            <span aria-hidden="true" className="cv-room-name">
              {r.role === "commander" ? "★ " : r.role === "leader" ? "◆ " : ""}
              <Name>{r.callsign || r.name}</Name>
              {r.isSelf ? ` ${t("sidebar.member.you")}` : ""}
            </span>
            <span aria-hidden="true" className="cv-room-marks">
              {r.assigned && !r.connected
                ? t("sidebar.member.assignedShort")
                : ""}
              {r.muted ? " 🔇" : ""}
              {r.deafened ? " 🙉" : ""}
              {r.streaming ? " ▣" : ""}
              {r.activity?.name && (
                <>
                  {" "}
                  <GameIcon
                    id={r.activity.gameId ?? r.activity.name}
                    name={r.activity.name}
                  />
                </>
              )}
              {r.connected && r.joinedAt
                ? ` ${elapsedShort(elapsedMs(r.joinedAt, now))}`
                : ""}
            </span>
          </div>
        </li>
      ))}
      {room.truncated > 0 && (
        <li className="cv-muted cv-small">
          {t("sidebar.members.more", { count: room.truncated })}
        </li>
      )}
    </ul>
  );
}

export type CallStatus =
  "reconnecting" | "joining" | "problem" | "notConnected" | "connected";

export interface CallView {
  channelId: string;
  channelName: string;
  status: CallStatus;
  joinedAt: string;
  micMuted: boolean;
  deafened: boolean;
  onAir: boolean;
  /** The push-to-talk key, when that mode is on. */
  pttKey: string | null;
  serverDown: boolean;
}

const STATUS_TONE: Record<CallStatus, string> = {
  reconnecting: "cv-text-warning",
  joining: "cv-text-warning",
  problem: "cv-text-danger",
  notConnected: "cv-text-warning",
  connected: "cv-text-success",
};

export const micSymbol = (c: CallView) =>
  c.onAir ? "● " : c.micMuted ? "⊘ " : "○ ";

export function CallPanel({
  call,
  communityName,
  now,
  isOpen,
  onOpenChannel,
  onMute,
  onDeafen,
  onLeave,
}: {
  call: CallView;
  communityName: string;
  now: number;
  /** Whether the call's channel is the one shown. */
  isOpen: boolean;
  onOpenChannel(): void;
  onMute(): void;
  onDeafen(): void;
  onLeave(): void;
}) {
  const { t } = useI18n();
  const mic = call.micMuted
    ? t("call.micMuted")
    : call.onAir
      ? t("call.onAir")
      : call.pttKey
        ? t("call.holdToTalk", { key: call.pttKey })
        : t("call.micOff");
  return (
    <section
      className="cv-call-panel"
      aria-label={t("call.title")}
      data-testid="call-panel"
    >
      <p className={`cv-call-status ${STATUS_TONE[call.status]}`}>
        {t(`call.${call.status}`)}
        {communityName ? ` · ${communityName}` : ""} ·{" "}
        {elapsedShort(elapsedMs(call.joinedAt, now))}
      </p>
      <p>
        {isOpen ? (
          <>
            🔊 <Name>{call.channelName}</Name>
          </>
        ) : (
          <a
            href="#"
            onClick={(e) => {
              e.preventDefault();
              onOpenChannel();
            }}
          >
            🔊 <Name>{call.channelName}</Name>
          </a>
        )}
      </p>
      <p className="cv-small">
        {micSymbol(call)}
        {mic}
        {call.deafened ? t("call.deafenedSuffix") : ""}
      </p>
      {call.serverDown && (
        <p className="cv-text-warning cv-small">{t("call.serverLost")}</p>
      )}
      <div className="cv-call-buttons">
        <Button onClick={onMute} testId="call-mute">
          {call.micMuted ? t("call.unmute") : t("call.mute")}
        </Button>
        <Button onClick={onDeafen} title={t("call.deafenTitle")}>
          {call.deafened ? t("call.undeafen") : t("call.deafen")}
        </Button>
        <Button variant="danger" onClick={onLeave} testId="call-leave">
          {t("call.leave")}
        </Button>
      </div>
    </section>
  );
}

/** The signed-in member at the foot of the sidebar. */
export function OwnCard({
  id,
  name,
  handle,
  presence,
  image,
  communityName,
  onDisconnect,
}: {
  id: string;
  name: string;
  handle: string;
  presence: string;
  image: string | null;
  communityName: string;
  onDisconnect(): void;
}) {
  const { t } = useI18n();
  const cards = useMemberCards();
  return (
    <div className="cv-own-card" data-testid="own-card">
      <div
        className="cv-own-main"
        role="button"
        tabIndex={0}
        {...memberTrigger(cards, id, name)}
      >
        <span className="cv-avatar-wrap">
          <Avatar id={id} name={name} image={image} size={32} />
          <PresenceDot state={presence} />
        </span>
        <span className="cv-own-text">
          <span className="cv-own-name">
            <Name>{name}</Name>
          </span>
          <span className="cv-muted cv-small">
            {t(`presence.${presence}`)}
            {handle && handle !== name ? ` · @${handle}` : ""}
          </span>
          {communityName && (
            <span className="cv-muted cv-small">
              <Name clip>{communityName}</Name>
            </span>
          )}
        </span>
      </div>
      <button
        type="button"
        className="cv-icon-button"
        aria-label={t("own.disconnect")}
        title={t("own.disconnect")}
        onClick={onDisconnect}
        data-testid="own-disconnect"
      >
        <Icon name="power" size={16} />
      </button>
    </div>
  );
}

/** The assigned-comms bar above the content. */
export function CommsBar({
  state,
  onJoin,
  onDismiss,
  onClearLast,
}: {
  state: CommsState;
  onJoin(channelId: string, room: string): void;
  onDismiss(channelId: string): void;
  onClearLast(): void;
}) {
  const { t } = useI18n();
  const { decision, status, last } = state;
  const group = decision.group;
  let text: string | null = null;
  let target: { channelId: string; room: string } | null = null;
  if (decision.action === "prompt" && group) {
    target = { channelId: group.channelId, room: group.name };
    text =
      decision.reason === "already in another call — never yanked"
        ? t("comms.assigned.move", { room: group.name })
        : t("comms.assigned.prompt", {
            op: decision.operation?.name ?? "",
            room: group.name,
          });
  } else if (status) {
    target = { channelId: status.channelId, room: status.room };
    text =
      status.kind === "notReady"
        ? t("comms.assigned.notReady", { room: status.room })
        : t("comms.assigned.failed", {
            room: status.room,
            reason: status.reason,
          });
  }
  if (!text && !last) return null;
  return (
    <section
      className="cv-comms-bar"
      role="status"
      aria-live="polite"
      aria-label={t("comms.assigned.title")}
      data-testid="comms-bar"
    >
      <strong>{t("comms.assigned.title")}</strong>
      {text && target ? (
        <>
          <span>{text}</span>
          <Button
            variant="primary"
            onClick={() => onJoin(target.channelId, target.room)}
            testId="comms-join"
          >
            {t("comms.assigned.join")}
          </Button>
          <Button
            variant="ghost"
            onClick={() => onDismiss(target.channelId)}
            testId="comms-dismiss"
          >
            {t("comms.assigned.notNow")}
          </Button>
        </>
      ) : last ? (
        <>
          <span>{t("comms.assigned.connected", { room: last.room })}</span>
          <button
            type="button"
            className="cv-icon-button"
            aria-label={t("common.close")}
            title={t("common.close")}
            onClick={onClearLast}
          >
            ×
          </button>
        </>
      ) : null}
    </section>
  );
}
