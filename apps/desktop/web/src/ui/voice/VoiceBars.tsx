import { useI18n } from "../context";
import { Button } from "../kit/basics";
import type { VoicePort } from "./port";

/** While the app's link is lost: the room stays open, and this bar mutes or leaves it. */
export function VoiceLinkBar({ voice }: { voice: VoicePort }) {
  const { t } = useI18n();
  const lost = voice.link.lostFor;
  if (!lost) return null;
  const name = voice.channelName(lost);
  const channel = name ? `#${name}` : t("voice.link.theChannel");
  const v = voice.view;
  const muted = voice.link.muted;
  const chip = v.micLive
    ? t("voice.chip.onAir")
    : v.mediaState === "connecting" || v.mediaState === "reconnecting"
      ? t("voice.link.voiceReconnecting")
      : muted
        ? t("voice.link.muted")
        : voice.ptt
          ? t("voice.link.pttPaused")
          : t("voice.chip.micOff");
  return (
    <section
      className="cv-voice-bar"
      role="region"
      aria-label={t("voice.link.region")}
      data-testid="voice-link-bar"
    >
      <p>
        {voice.link.resyncing
          ? t("voice.link.restoring", { channel })
          : t("voice.link.lost", { channel })}
      </p>
      <span className="cv-chip">{chip}</span>
      <Button
        label={muted ? t("voice.link.unmuteLabel") : t("voice.link.muteLabel")}
        onClick={() => voice.linkMute(!muted)}
        testId="voice-link-mute"
      >
        {muted ? t("voice.button.unmute") : t("voice.button.mute")}
      </Button>
      <Button
        variant="danger"
        onClick={() => voice.linkLeave()}
        testId="voice-link-leave"
      >
        {t("voice.link.leave")}
      </Button>
    </section>
  );
}

/** "ended" and "refused" notices, with what the user can do about them. */
export function VoiceNoticeBar({ voice }: { voice: VoicePort }) {
  const { t } = useI18n();
  const notice = voice.view.notice;
  if (!notice) return null;
  const named = (id: string | null, fallback: string) => {
    const name = id ? voice.channelName(id) : null;
    return name ? `#${name}` : fallback;
  };
  const channel = named(notice.channelId, t("voice.link.theChannel"));
  const current = voice.view.mediaChannel;
  const moving = notice.kind === "refused" && current !== null;
  return (
    <section
      className="cv-voice-bar"
      role="status"
      data-testid="voice-notice"
      data-kind={notice.kind}
    >
      <p>
        {notice.kind === "ended"
          ? t("voice.notice.ended", { channel })
          : moving
            ? t("voice.notice.refusedMove", {
                channel,
                current: named(current, t("voice.notice.currentChannel")),
              })
            : t("voice.notice.refused", { channel })}
      </p>
      {moving && (
        <>
          <Button testId="voice-notice-mute" onClick={() => voice.toggleMute()}>
            {voice.muted ? t("voice.button.unmute") : t("voice.button.mute")}
          </Button>
          <Button
            variant="danger"
            testId="voice-notice-leave"
            onClick={() => current && voice.leave(current)}
          >
            {t("voice.link.leave")}
          </Button>
        </>
      )}
      <Button
        variant="ghost"
        onClick={() => voice.dismissNotice()}
        testId="voice-notice-dismiss"
      >
        {t("voice.notice.dismiss")}
      </Button>
    </section>
  );
}
