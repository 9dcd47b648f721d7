import { useEffect, useMemo, useRef, useState } from "react";
import { useEffectOn } from "../../ui/kit/effectOn";
import {
  ActivityMemory,
  activityOf,
  communitySupport,
  shownGame,
} from "../../base/games/games";
import { GamePoller, OFF, type DetectionState } from "../../base/games/poller";
import type { ServerConnection } from "../../base/connection/connection";
import type { Settings } from "../../base/settings/record";
import type { HostBridge } from "../../platform/host/bridge";
import type { Clock } from "../../base/env";
import type { GamesView } from "../../ui/games/GamesPanel";

/**
 * Game detection for the main window: polls the host while detection is on,
 * picks the game shown, and tells the community server what is played when
 * the user shares it.
 */
export function useGames(
  host: HostBridge,
  clock: Clock,
  settings: Settings,
  connection: ServerConnection | null,
  online: boolean,
): GamesView & { lastAnswer: string | null } {
  const [running, setRunning] = useState<string[]>([]);
  const [detection, setDetection] = useState<DetectionState>(OFF);
  const [manual, setManual] = useState<string | null>(null);
  const [choice, setChoice] = useState<string | null>(null);
  const [lastAnswer, setLastAnswer] = useState<string | null>(null);
  const poller = useMemo(
    () =>
      new GamePoller({
        running: (exes) => host.invoke("games_running", { exes }),
        stop: () => host.invoke("games_detection_stop"),
        timers: clock,
        now: () => clock.now(),
        onChange: (r, s) => {
          setRunning(r);
          setDetection(s);
        },
      }),
    [host, clock],
  );
  useEffect(() => () => poller.dispose(), [poller]);
  const exes = settings.registeredGames.map((g) => g.exe);
  const exesKey = exes.join("\n");
  useEffectOn([poller, settings.gameDetection, exesKey], () => {
    poller.configure(settings.gameDetection, exes);
  }); // the list compared by its text

  const picked = shownGame(settings.registeredGames, running, manual, choice);
  useEffect(() => {
    if (manual !== null && picked.manual === null) setManual(null);
  }, [manual, picked.manual]);
  const activity = activityOf(
    picked.shown,
    settings.activitySharing,
    settings.activityPaused,
  );
  const support = communitySupport(
    online,
    connection ? connection.serverFeatures : [],
  );

  const memory = useRef(new ActivityMemory<ServerConnection>());
  const activityKey = JSON.stringify(activity);
  useEffectOn([connection, online, support, activityKey], () => {
    if (!online || !connection) {
      memory.current.next(null, null);
      return;
    }
    if (support !== "supported") return;
    const send = memory.current.next(connection, activity);
    if (!send) return;
    void connection.setActivity(send.value).then((answer) => {
      setLastAnswer(answer);
      if (answer !== "ok") send.undo();
    });
  }); // the activity compared by its text

  return {
    running: picked.running,
    shown: picked.shown,
    manual: picked.manual,
    choice,
    detection,
    support,
    activityName: activity?.name ?? null,
    setManual,
    setChoice,
    lastAnswer,
  };
}
