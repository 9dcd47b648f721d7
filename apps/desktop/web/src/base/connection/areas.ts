/**
 * The areas of a community connection, in the order a fresh session loads
 * them and the handlers of one event type run. A new area is defined beside
 * its store and added here.
 */
import { debriefArea } from "../debrief/debrief";
import type { BridgeHost } from "../devices/manager";
import { BridgeManager } from "../devices/manager";
import { dockArea } from "../dock/client";
import { onboardingArea } from "../onboarding/client";
import { opsArea } from "../ops/client";
import { preflightArea } from "../preflight/client";
import { scheduleArea } from "../schedule/client";
import { defineArea } from "../server/area";
import {
  actionsArea,
  analyticsArea,
  automationArea,
  callsArea,
  catalogArea,
  chatArea,
  communityArea,
  hubArea,
  knowledgeArea,
  namesArea,
  packsArea,
  positionsArea,
  presenceArea,
  profileCardsArea,
  quickActionsArea,
  trainingArea,
} from "../server/areas";

/** Publishes the operations snapshot to the device bridge; not a server area. */
export const bridgeArea = defineArea({
  name: "bridge",
  create: ({ core, hooks, deps, area }) => {
    const ops = area(opsArea);
    const bridge = new BridgeManager(
      {
        ...hooks,
        current: () => ({
          snapshot: ops.data,
          viewerId: core.selfId(),
          link: core.isOnline() ? "online" : "offline",
        }),
      },
      (deps as { bridgeHost?: () => BridgeHost | null }).bridgeHost,
    );
    let linkState = core.state;
    core.link.subscribe(() => {
      if (core.state === linkState) return;
      linkState = core.state;
      void bridge.publishCurrent();
    });
    return bridge;
  },
  // A busy operation sends many events a second; the bridge gets the
  // newest snapshot a few times a second instead of one per event.
  events: (bridge) => ({ opsEvent: () => bridge.publishSoon() }),
  open: (bridge, phase, { area }) => {
    if (phase === "load")
      void area(opsArea)
        .load()
        .then(() => void bridge.publishCurrent());
  },
  reset: (bridge) => bridge.reset(),
  dispose: (bridge) => bridge.dispose(),
});

export const AREAS = [
  namesArea,
  chatArea,
  presenceArea,
  callsArea,
  hubArea,
  communityArea,
  opsArea,
  quickActionsArea,
  dockArea,
  scheduleArea,
  onboardingArea,
  preflightArea,
  debriefArea,
  knowledgeArea,
  trainingArea,
  analyticsArea,
  packsArea,
  automationArea,
  catalogArea,
  positionsArea,
  actionsArea,
  profileCardsArea,
  bridgeArea,
] as const;
