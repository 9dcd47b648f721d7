import { ChangeLog } from "../kit/changeLog";
import { parsePresence } from "../parse/community";
import type { OpenPhase, SessionCore } from "./core";
import { type EventHandlers, type RequestHooks, StateStore } from "./domain";
import type { NamesStore } from "./names";
import {
  type CustomStatusValue,
  type Presence,
  normalizeCustomStatus,
  onlineCount,
} from "./presence";

const counts = (p: Presence | undefined) =>
  p !== undefined && p.state !== "offline" ? 1 : 0;

/**
 * Who is online, who is typing where, and the user's own custom status,
 * which is sent again whenever a session opens.
 */
export interface PresenceArea {
  /**
   * Changed in place: one member's change must not copy the presences of
   * tens of thousands. A change gives a new area object, so views still see it.
   */
  presences: ReadonlyMap<string, Presence>;
  /** How many known presences are not "offline", kept as changes arrive. */
  online: number;
  typing: ReadonlyMap<string, string[]>;
  myCustomStatus: CustomStatusValue | null;
}

export class PresenceStore extends StateStore<PresenceArea> {
  /** Whose presence changed, so views over every member redo only theirs. */
  readonly changeLog = new ChangeLog<string>();

  constructor(
    private readonly core: SessionCore,
    private readonly names: NamesStore,
    /** The hooks its changes go through: the connection's, or ones that tell only its own views. */
    hooks: RequestHooks = core.hooks,
  ) {
    super(
      {
        presences: new Map(),
        online: 0,
        typing: new Map(),
        myCustomStatus: null,
      },
      hooks,
    );
  }

  open(phase: OpenPhase): void {
    const status = this.state.myCustomStatus;
    if (phase === "resend" && status)
      this.core.quiet("presence.setStatus", { customStatus: status });
  }

  readonly events: EventHandlers = {
    presence: (p) => {
      const presence = this.core.read("presence", p.presence, parsePresence);
      if (!presence) return;
      const presences = this.state.presences as Map<string, Presence>;
      const before = presences.get(presence.userId);
      presences.set(presence.userId, presence);
      this.changeLog.note(presence.userId);
      this.patch({
        online: this.state.online - counts(before) + counts(presence),
      });
      this.names.displayNameOf(presence.userId);
    },
    presenceSnapshot: (p) => {
      // A snapshot without a list says nothing: what is known stays.
      if (!Array.isArray(p.presences)) {
        this.core.dropped("presence snapshot");
        return;
      }
      const next = new Map<string, Presence>();
      for (const x of this.core.readList(
        "presence",
        p.presences,
        parsePresence,
      ))
        next.set(x.userId, x);
      this.changeLog.reset();
      this.patch({ presences: next, online: onlineCount(next.values()) });
      this.names.resolveUsers(next.keys());
    },
    typing: (p) => {
      if (typeof p.channelId !== "string" || typeof p.userId !== "string")
        return;
      const list = this.state.typing.get(p.channelId) ?? [];
      const next = p.typing
        ? list.includes(p.userId)
          ? list
          : [...list, p.userId]
        : list.filter((u) => u !== p.userId);
      this.patch({ typing: new Map(this.state.typing).set(p.channelId, next) });
    },
  };

  setPresence(state: string): void {
    this.core.quiet("presence.set", { state });
  }

  setCustomStatus(
    status: { emoji?: string | null; text?: string | null } | null,
  ): void {
    const myCustomStatus = normalizeCustomStatus(status);
    this.replace({ ...this.state, myCustomStatus });
    this.core.quiet("presence.setStatus", { customStatus: myCustomStatus });
    this.notify();
  }

  sendTyping(channelId: string, typing: boolean): void {
    this.core.quiet("typing.set", { channelId, typing });
  }
}
