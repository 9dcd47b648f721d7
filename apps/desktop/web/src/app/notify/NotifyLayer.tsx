import { useEffect, useRef, useState } from "react";
import { useExternal } from "../../ui/kit/store";
import type { NotifyAction } from "../../base/notify/feeds";
import type { Settings } from "../../base/settings/record";
import type { ServerConnection } from "../../base/connection/connection";
import { webSpeechEngine } from "../../platform/speech";
import { useServices } from "../../ui/context";
import {
  NotificationCentre,
  NotifyBell,
} from "../../ui/notify/NotificationCentre";
import { SpokenBar } from "../../ui/notify/SpokenBar";
import { NotifyHub, type VoiceSignals } from "./hub";

/** The page's notification hub, following the settings and the server connection. */
export function useNotifyHub({
  settings,
  connection,
  activeChannelId,
  channelName,
  selfName,
  voice,
}: {
  settings: Settings;
  connection: ServerConnection | null;
  activeChannelId: string | null;
  channelName(id: string): string | null;
  selfName: string;
  /** The user's voice: notification sounds and spoken orders follow it. */
  voice: VoiceSignals;
}): NotifyHub {
  const { env, host, translator, streamer } = useServices();
  const [hub] = useState(() => {
    return new NotifyHub({
      clock: env.clock,
      translator,
      notifications: host.isDesktop ? host.notifications : null,
      settings,
      streamer: () => streamer.get(),
      focused: () => globalThis.document?.hasFocus() ?? true,
      speech: webSpeechEngine(globalThis.window?.speechSynthesis),
    });
  });
  useEffect(() => () => hub.dispose(), [hub]);
  useEffect(() => {
    hub.followVoice(voice);
    return () => hub.followVoice(null);
  }, [hub, voice]);
  useEffect(() => {
    hub.setSettings(settings);
  }, [hub, settings]);
  const latest = useRef({ activeChannelId, channelName, selfName });
  latest.current = { activeChannelId, channelName, selfName };
  useEffect(() => {
    hub.attach(connection, {
      activeChannelId: () => latest.current.activeChannelId,
      channelName: (id) => latest.current.channelName(id),
      selfName: () => latest.current.selfName,
    });
  }, [hub, connection]);
  return hub;
}

/** Re-renders on every change of the hub (router, queue, centre). */
export function useHubState(hub: NotifyHub): number {
  return useExternal(
    (l) => hub.subscribe(l),
    () => hub.revision,
  );
}

export function HubBell({ hub }: { hub: NotifyHub }) {
  useHubState(hub);
  return (
    <NotifyBell
      count={hub.router.badgeCount()}
      onOpen={() => hub.setOpen(true)}
    />
  );
}

/** The centre (while open) and the spoken-orders bar. */
export function NotifyLayer({
  hub,
  onRun,
}: {
  hub: NotifyHub;
  onRun(action: NotifyAction): void;
}) {
  useHubState(hub);
  const s = hub.spoken.state();
  return (
    <>
      <SpokenBar
        speaking={s.speaking}
        queued={s.queued}
        waitingForMic={s.waitingForMic}
        onStop={() => hub.spoken.stop()}
        gone={(entry) => hub.entryGone(entry)}
        onReadAloud={(entry) => hub.readAloud(entry)}
        onDismiss={() => hub.spoken.cancelAll("dismissed")}
      />
      {hub.open && (
        <NotificationCentre
          router={hub.router}
          focusMode={hub.focusMode}
          onClose={() => hub.setOpen(false)}
          onRun={onRun}
        />
      )}
    </>
  );
}
