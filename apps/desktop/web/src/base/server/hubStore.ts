/**
 * The live status hub: the state the server last sent, its sequence number
 * and the newest events. Events apply one at a time; one that skips ahead
 * asks for the whole state again.
 */
import { isList, isObject } from "../records";
import type { SessionCore } from "./core";
import { type EventHandlers, StateStore } from "./domain";
import { type HubEvent, type HubState, reduceHub } from "./hub";

export const HUB_LOG_LIMIT = 100;

export interface HubArea {
  liveHub: HubState | null;
  hubSeq: number;
  /** The newest events, at most `HUB_LOG_LIMIT`. */
  hubLog: HubEvent[];
}

export class HubStore extends StateStore<HubArea> {
  constructor(private readonly core: SessionCore) {
    super({ liveHub: null, hubSeq: 0, hubLog: [] }, core.hooks);
  }

  readonly events: EventHandlers = {
    hubSnapshot: (p) => {
      const s = p.snapshot;
      if (!isObject(s)) return;
      this.patch({
        liveHub: s.state as HubState,
        hubSeq: typeof s.seq === "number" ? s.seq : 0,
      });
      if (this.state.hubLog.length === 0) void this.fetchHubHistory();
    },
    hubEvent: (p) => {
      const event = p.event;
      const { liveHub, hubSeq, hubLog } = this.state;
      if (!liveHub || !isObject(event) || typeof event.seq !== "number") return;
      if (event.seq === hubSeq + 1) {
        this.set({
          liveHub: reduceHub(liveHub, event as HubEvent),
          hubSeq: event.seq,
          hubLog: [...hubLog, event as HubEvent].slice(-HUB_LOG_LIMIT),
        });
      } else if (event.seq > hubSeq + 1) {
        void this.resyncHub();
      }
    },
  };

  async fetchHubHistory(limit = 50): Promise<void> {
    try {
      const answer = await this.core.request("hub.history", { limit });
      if (isList(answer))
        this.replace({
          ...this.state,
          hubLog: (answer.filter(isObject) as HubEvent[]).slice(-HUB_LOG_LIMIT),
        });
    } catch {
      /* the log stays */
    }
    this.notify();
  }

  async resyncHub(): Promise<void> {
    try {
      const answer = await this.core.request("hub.resync", null);
      if (isObject(answer) && isObject(answer.state))
        this.replace({
          ...this.state,
          liveHub: answer.state as unknown as HubState,
          hubSeq: typeof answer.seq === "number" ? answer.seq : 0,
        });
    } catch {
      /* stays as it was */
    }
    this.notify();
  }
}
