import { type ReactNode, useEffect, useMemo, useRef, useState } from "react";
import { useExternal } from "../../ui/kit/store";
import { useEffectOn } from "../../ui/kit/effectOn";
import type { ServerConnection } from "../../base/connection/connection";
import { Signal } from "../../base/store";
import type { Settings } from "../../base/settings/record";
import { AutoAway } from "../../base/voice/afk";
import type { LinkView } from "../../base/voice/link";
import { MicTest, type MicTestState } from "../../base/voice/micTest";
import {
  captureOf,
  encodableCodecs,
  preferencesOf,
  systemAudioCapture,
} from "../../base/voice/presets";
import { pttKeyAllowed } from "../../base/voice/ptt";
import { VoiceUnavailableError } from "../../base/voice/room";
import type { VoiceSession, VoiceView } from "../../base/voice/session";
import {
  CueGate,
  type Cue,
  SoundPlayer,
  actionSounds,
} from "../../base/voice/sounds";
import {
  hostCheckedRooms,
  listAudioDevices,
  openMicCapture,
  probeVoiceSupport,
  screenCapture,
  toneContexts,
} from "../../platform/voice/media";
import { useServices } from "../../ui/context";
import { useSelected } from "../../ui/server/useConnection";
import { serverCode } from "../server/code";
import { useKeybinds } from "../../ui/keybinds/context";
import { isTypingTarget } from "../../base/keybinds/keybinds";
import { chordText } from "../../base/keybinds/chord";
import type { VoicePort } from "../../ui/voice/port";
import type { VoiceAccess } from "../../ui/voice/context";
import type { VoiceSignals } from "../notify/hub";
import { VoiceDevicesPanel, VoiceDiagnosticsPanel } from "../lazySections";
import { memberShown, shownName } from "../../base/kit/identity";

const support = probeVoiceSupport();
const CODECS = encodableCodecs(support.codecMimeTypes);
const NO_LINK: LinkView = { lostFor: null, resyncing: false, muted: false };
const none = () => () => {};

export interface VoiceHub {
  port: VoicePort | null;
  access: VoiceAccess;
  specials: Record<string, () => ReactNode>;
  caps: {
    videoCodecs: string[];
    screenShareAudio: boolean;
    outputDeviceSelection: boolean;
    inCall: boolean;
  };
  /** Plays a notification's sound through the gate that keeps it off the user's speech. */
  notificationSound(kind: NotificationKind, options?: SoundOptions): void;
  /** What the notification hub follows: the sound gate, the microphone, the room, each transmit start. */
  signals: VoiceSignals;
}

type NotificationKind = "critical" | "mention" | "notification";
type SoundOptions = { informational?: boolean };

/** The main window's voice: one session per server connection, and what surrounds it. */
export function useVoice(
  connection: ServerConnection | null,
  settings: Settings,
  saveSettings: (patch: Partial<Settings>) => void,
  presence: string,
): VoiceHub {
  const { env, host, translator } = useServices();
  const clock = env.clock;
  const settingsRef = useRef(settings);
  settingsRef.current = settings;
  const [holds, setHolds] = useState<ReadonlySet<string>>(new Set());
  const holdsRef = useRef(holds);
  holdsRef.current = holds;
  const [muteWish, setMuteWish] = useState<boolean | null>(null);

  const player = useMemo(() => new SoundPlayer(toneContexts(), clock), [clock]);
  player.enabled = settings.soundEffects;
  player.gains = {
    notification: settings.notificationVolume / 100,
    effects: settings.effectsVolume / 100,
  };
  player.disabled = settings.disabledSounds;
  const cue = (c: Cue) => {
    const s = settingsRef.current;
    if (actionSounds(c, s.voiceMode !== "ptt"))
      player.play(c, s.audioOutputDeviceId || null);
  };
  const cueRef = useRef(cue);
  cueRef.current = cue;

  // Each start of transmitting, for whoever must fall silent (spoken orders).
  const [transmitStart] = useState(() => new Signal());

  // Each call the user joins from the voice strip, for the assigned comms.
  const [userJoins] = useState(() => new Signal<string>());

  const parts = useMemo(() => {
    // A connection is built from the server code, so it is there with one.
    const code = connection && serverCode.now();
    if (!connection || !code) return null;
    const session: VoiceSession = new code.VoiceSession({
      connection,
      clock,
      preferences: preferencesOf(settingsRef.current),
      voiceMode: () => settingsRef.current.voiceMode,
      codecs: CODECS,
      micOff: () => {
        const ch = session.view.mediaChannel;
        return ch !== null && holdsRef.current.has(ch);
      },
      makeEngine: (events) =>
        new code.VoiceEngine({
          clock,
          events,
          makeRoom: support.available
            ? hostCheckedRooms(host)
            : () => Promise.reject(new VoiceUnavailableError()),
          captureScreen: screenCapture(),
          userAgent: support.userAgent,
        }),
      listDevices: () => listAudioDevices(),
      cue: (c) => cueRef.current(c),
      onUserJoin: (channelId) => userJoins.emit(channelId),
    });
    const link = new code.VoiceLinkController({
      connection,
      session,
      clock,
      voiceMode: () => settingsRef.current.voiceMode,
    });
    const ptt = new code.PushToTalk(clock, {
      setTransmitting: (on) => session.setMicEnabled(on),
      onStart: () => transmitStart.emit(),
      onStop: () => cueRef.current("ptt-off"),
    });
    return { session, link, ptt };
  }, [connection, clock, host, transmitStart, userJoins]);

  useEffect(
    () => () => {
      parts?.link.dispose();
      parts?.session.dispose();
      parts?.ptt.reset();
    },
    [parts],
  );

  const view: VoiceView | null = useExternal(
    parts ? parts.session.subscribe : none,
    parts ? parts.session.getView : () => null,
  );
  const link = useExternal(
    parts ? parts.link.subscribe : none,
    parts ? parts.link.getView : () => NO_LINK,
  );

  const session = parts?.session ?? null;
  const ptt = parts?.ptt ?? null;
  const channel = view?.mediaChannel ?? null;
  const selfId = connection?.selfId() ?? "";
  // The calls change without the shell: of them, only the own roster
  // entry's mute draws it again.
  const rosterMuted = useSelected([connection?.calls], () =>
    channel
      ? !!connection?.callParticipants(channel).find((p) => p.userId === selfId)
          ?.muted
      : false,
  );
  if (muteWish !== null && muteWish === rosterMuted) setMuteWish(null);
  const held = channel !== null && holds.has(channel);
  const muted = held || (muteWish ?? rosterMuted);
  const pttMode = settings.voiceMode === "ptt";

  // Preferences follow the settings into the live room.
  const prefs = preferencesOf(settings);
  const prefsKey = JSON.stringify(prefs);
  useEffectOn([session, prefsKey], () => {
    session?.applyPreferences(prefs);
  }); // compared by their text

  // The microphone follows the mode and the user's mute.
  const connected = view?.mediaState === "connected";
  useEffect(() => {
    if (!session || !ptt) return;
    ptt.releaseMs = settings.pttReleaseMs;
    if (!channel) {
      ptt.reset();
      return;
    }
    if (pttMode) {
      ptt.setMuted(muted);
      session.setMicEnabled(ptt.transmitting);
    } else {
      ptt.reset();
      session.setMicEnabled(!muted);
    }
  }, [session, ptt, channel, connected, pttMode, muted, settings.pttReleaseMs]);

  // An open microphone going live is a start of transmitting too; push-to-talk
  // reports its own starts.
  const micLive = !!view?.micLive;
  const wasLive = useRef(false);
  useEffect(() => {
    if (micLive && !wasLive.current && !pttMode) transmitStart.emit();
    wasLive.current = micLive;
  }, [micLive, pttMode, transmitStart]);

  const setMuted = (next: boolean) => {
    if (!session || !connection || !channel) return;
    if (!next && held) setHolds(new Set());
    setMuteWish(next);
    connection.setCallMuted(channel, next);
    cue(next ? "mute" : "unmute");
  };

  // Voice keys while in a call, as the keybind table binds them.
  const keybinds = useKeybinds();
  const inCall = channel !== null || link.lostFor !== null;
  const keyState = useRef({
    inCall,
    pttMode,
    muted,
    link,
    setMuted,
    pttKey: "",
  });
  keyState.current = {
    ...keyState.current,
    inCall,
    pttMode,
    muted,
    link,
    setMuted,
  };
  useEffect(() => {
    if (!parts || !keybinds) return;
    const down = (e: KeyboardEvent) => {
      const k = keyState.current;
      if (!k.inCall || e.defaultPrevented) return;
      const found = keybinds.resolve(e, ["voice"]);
      const action = found?.scope === "voice" ? found.id : null;
      if (!action) return;
      const allowed = pttKeyAllowed({
        repeat: e.repeat,
        ctrlKey: e.ctrlKey,
        metaKey: e.metaKey,
        altKey: e.altKey,
        typing: isTypingTarget(e.target),
      });
      if (!allowed) return;
      e.preventDefault();
      parts.session.personActed();
      if (action === "push-to-talk") {
        if (!k.pttMode) return;
        k.pttKey = e.key;
        parts.ptt.press();
      } else if (action === "toggle-mute") {
        if (k.link.lostFor) parts.link.setMuted(!k.link.muted);
        else k.setMuted(!k.muted);
      } else if (action === "toggle-deafen") {
        if (!k.link.lostFor) parts.session.toggleDeafen();
      } else if (action === "leave-voice") {
        if (k.link.lostFor) parts.link.leave();
        else parts.session.userLeave();
      }
    };
    const up = (e: KeyboardEvent) => {
      const k = keyState.current;
      if (parts.ptt.held && e.key.toLowerCase() === k.pttKey.toLowerCase())
        parts.ptt.release();
    };
    const blur = () => parts.ptt.release();
    window.addEventListener("keydown", down);
    window.addEventListener("keyup", up);
    window.addEventListener("blur", blur);
    return () => {
      window.removeEventListener("keydown", down);
      window.removeEventListener("keyup", up);
      window.removeEventListener("blur", blur);
    };
  }, [parts, keybinds]);

  // Auto-away while online.
  const afk = useMemo(
    () => new AutoAway(clock, (p) => connection?.setPresence(p)),
    [clock, connection],
  );
  const online = connection?.state === "online";
  const chosen = afk.autoAway && presence === "away" ? afk.restoreTo : presence;
  useEffect(() => {
    afk.configure(online && settings.autoAfk, settings.afkMinutes, chosen);
  }, [afk, online, settings.autoAfk, settings.afkMinutes, chosen]);
  useEffect(() => {
    const onActivity = () => afk.activity();
    const kinds = [
      "mousemove",
      "mousedown",
      "keydown",
      "pointerdown",
      "wheel",
      "touchstart",
      "focus",
    ];
    for (const k of kinds)
      window.addEventListener(k, onActivity, { passive: true });
    return () => {
      for (const k of kinds) window.removeEventListener(k, onActivity);
      afk.stop();
    };
  }, [afk]);

  // Notification sounds wait for the user to stop talking.
  const gateRef = useRef<CueGate | null>(null);
  const liveRef = useRef({ view, ptt, pttMode, muted });
  liveRef.current = { view, ptt, pttMode, muted };
  if (!gateRef.current)
    gateRef.current = new CueGate({
      clock,
      talking: () => {
        const { view: v, ptt: p } = liveRef.current;
        return !!p?.transmitting || (!!v && v.speakingIds.includes(selfId));
      },
      micLive: () => !!liveRef.current.view?.micLive,
      play: (c) =>
        player.play(c, settingsRef.current.audioOutputDeviceId || null, 1, {
          category: "notification",
          event: "notification-sound",
        }),
    });
  useEffect(() => () => gateRef.current?.dispose(), []);

  // The microphone test of the settings page.
  const [test, setTest] = useState<MicTestState>({
    running: false,
    level: 0,
    silent: false,
    error: null,
  });
  const [hear, setHear] = useState(false);
  const testRef = useRef<MicTest | null>(null);
  useEffect(() => () => testRef.current?.stop(), []);
  const runTest = (on: boolean) => {
    testRef.current?.stop();
    testRef.current = null;
    if (!on) return;
    const s = settingsRef.current;
    const t = new MicTest(
      clock,
      openMicCapture(
        captureOf(preferencesOf(s)),
        hear ? { outputDeviceId: s.audioOutputDeviceId } : null,
      ),
      setTest,
    );
    testRef.current = t;
    void t.start();
  };

  const notifyRef = useRef((_: NotificationKind, _o?: SoundOptions) => {});
  notifyRef.current = (kind, options) => {
    const s = settingsRef.current;
    if (!s.soundEffects || s.disabledSounds.includes(kind)) return;
    const c: Cue = kind === "notification" ? "join" : "mention";
    if (kind === "mention" && options?.informational && channel !== null)
      return;
    gateRef.current?.request(c, { critical: kind === "critical" });
  };

  const [signals] = useState<VoiceSignals>(() => ({
    notificationSound: (kind, options) => notifyRef.current(kind, options),
    // The track is live, or the user is in a room with an open, unmuted
    // microphone or push-to-talk held.
    micLive: () => {
      const { view: v, ptt: p, pttMode: ptm, muted: m } = liveRef.current;
      if (!v) return false;
      if (v.micLive) return true;
      const up = v.mediaState !== "idle" && v.mediaState !== "error";
      const inRoom = v.mediaChannel !== null || up;
      return inRoom && (ptm ? !!p?.held : !m);
    },
    inVoice: () => {
      const state = liveRef.current.view?.mediaState;
      return state === "connected" || state === "reconnecting";
    },
    onTransmitStart: (l) => transmitStart.subscribe(l),
  }));

  const access: VoiceAccess = useMemo(
    () => ({
      session,
      notificationSound: (kind, options) => notifyRef.current(kind, options),
      setMuteHold: (id, on) =>
        setHolds((prev) => {
          const next = new Set(prev);
          if (on) next.add(id);
          else next.delete(id);
          return next;
        }),
      onUserJoin: userJoins.subscribe,
    }),
    [session, userJoins],
  );

  const port: VoicePort | null =
    session && view && connection && parts
      ? {
          view,
          link,
          available: support.available,
          ptt: pttMode,
          pttKey: pttMode ? pttKeyText(keybinds) : null,
          muted,
          transmitting: view.micLive,
          noiseSuppression: settings.noiseSuppression,
          outputSelection: support.outputSelection,
          displayCapture: support.displayCapture && support.available,
          selfId,
          nameOf: (id) =>
            memberShown(
              connection.displayNameOf(id),
              translator.t("common.unknownMember"),
            ),
          channelName: (id) => {
            const name = connection
              .channelList()
              .find((c) => c.id === id)?.name;
            return name === undefined ? null : shownName(name);
          },
          participants: (id) => connection.callParticipants(id),
          join: (id) => {
            void session.userJoin(id).then(() => {
              if (session.view.mediaChannel === id) cue("join");
            });
          },
          leave: (id) => {
            if (id === session.view.mediaChannel) session.userLeave();
            else {
              connection.leaveCall(id);
              cue("leave");
            }
          },
          toggleMute: () => {
            session.personActed();
            setMuted(!muted);
          },
          toggleDeafen: () => session.toggleDeafen(),
          share: (on) => void session.userScreenShare(on),
          retry: () => void session.retry(),
          enableAudio: () => void session.enableAudio(),
          setVolume: (id, v) => session.setParticipantVolume(id, v),
          selectInput: (id) => {
            session.selectInput(id);
            saveSettings({ audioInputDeviceId: id });
          },
          selectOutput: (id) => {
            session.selectOutput(id);
            saveSettings({ audioOutputDeviceId: id });
          },
          toggleNoise: () =>
            saveSettings({ noiseSuppression: !settings.noiseSuppression }),
          dismissNotice: () => session.dismissNotice(),
          linkMute: (m) => parts.link.setMuted(m),
          linkLeave: () => parts.link.leave(),
        }
      : null;

  const deviceView = view ?? { inputs: [], outputs: [], devicesLabeled: false };
  useEffect(() => {
    void session?.refreshDevices();
  }, [session]);

  const specials: Record<string, () => ReactNode> = {
    voiceDevices: () => (
      <VoiceDevicesPanel
        available={support.available}
        inputs={deviceView.inputs}
        outputs={deviceView.outputs}
        labeled={deviceView.devicesLabeled}
        input={settings.audioInputDeviceId}
        output={settings.audioOutputDeviceId}
        outputSelection={support.outputSelection}
        inCall={channel !== null}
        test={test}
        hear={hear}
        onInput={(id) => saveSettings({ audioInputDeviceId: id })}
        onOutput={(id) => saveSettings({ audioOutputDeviceId: id })}
        onRefresh={() => void session?.refreshDevices()}
        onTest={runTest}
        onHear={setHear}
        onPlayTest={() =>
          player.play("join", settings.audioOutputDeviceId || null, 1, {
            event: "speaker-test",
          })
        }
      />
    ),
    diagnostics: () => (
      <VoiceDiagnosticsPanel
        voiceQuality={settings.voiceQuality}
        videoCodec={settings.videoCodec}
        codecs={CODECS}
        connected={connected}
        sample={view?.diagnostics ?? null}
        sharing={!!view?.screenSharing}
        quality={view?.quality[selfId] ?? null}
      />
    ),
  };

  return {
    port,
    access,
    specials,
    caps: {
      videoCodecs: CODECS,
      screenShareAudio: systemAudioCapture(
        support.userAgent,
        support.displayCapture,
      ),
      outputDeviceSelection: support.outputSelection,
      inCall: channel !== null,
    },
    notificationSound: (kind, options) => notifyRef.current(kind, options),
    signals,
  };
}

/** The push-to-talk key as the user reads it; null when it is unbound. */
function pttKeyText(keybinds: ReturnType<typeof useKeybinds>): string | null {
  const chord = keybinds?.binding("push-to-talk");
  return chord ? chordText(chord) : null;
}
