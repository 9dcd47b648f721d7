/**
 * The host's media engine as the WebRTC objects over it see it: its typed
 * calls, its events routed to the object they name, and what those objects
 * share (event targets with handler properties, the refusal of video).
 */
import type { HostBridge } from "../host/bridge";
import type {
  CommandArgList,
  CommandName,
  CommandResult,
} from "../host/commands";

export const VIDEO_UNSUPPORTED =
  "Video and screen sharing are not supported by this program's voice engine.";

type Handler = ((event: Event) => void) | null;

/** An event with extra fields, as the standard events carry them. */
export function eventWith<T extends object>(
  type: string,
  fields: T,
): Event & T {
  return Object.assign(new Event(type), fields);
}

export function notSupported(message = VIDEO_UNSUPPORTED): DOMException {
  return new DOMException(message, "NotSupportedError");
}

/** Event targets with the `on<type>` handler properties of the standard objects. */
export class Target extends EventTarget {
  [key: `on${string}`]: Handler | undefined;
  fire(event: Event): void {
    // A handler property that a wrapper library turned into an accessor on the
    // prototype registers a listener itself: calling it here too would run it twice.
    const key = `on${event.type}` as const;
    const handler = Object.hasOwn(this, key) ? this[key] : undefined;
    if (typeof handler === "function") handler.call(this, event);
    this.dispatchEvent(event);
  }
}

let counter = 0;
export const newId = () =>
  `cv-${Date.now().toString(36)}-${(++counter).toString(36)}`;

/** A command's answer; one that answers null only says it is done. */
export type EngineResult<C extends CommandName> =
  CommandResult<C> extends null ? void : CommandResult<C>;

/** The engine's calls and events, shared by every object of one page. */
export class Engine {
  private readonly routes = new Map<string, (event: EngineEvent) => void>();
  private readonly early = new Map<string, EngineEvent[]>();

  constructor(readonly host: HostBridge) {
    host.listen("media://event", (payload) =>
      this.route(payload as EngineEvent),
    );
  }

  call<C extends CommandName>(
    command: C,
    ...[args]: CommandArgList<C>
  ): Promise<EngineResult<C>> {
    return this.host.invokeRaw(
      command,
      (args ?? {}) as Record<string, unknown>,
    ) as Promise<EngineResult<C>>;
  }

  /** Events for the object the engine calls `id`; those that came first are replayed. */
  on(id: string, route: (event: EngineEvent) => void): void {
    this.routes.set(id, route);
    for (const e of this.early.get(id) ?? []) route(e);
    this.early.delete(id);
  }

  private route(event: EngineEvent) {
    const id = event.channel ?? event.track ?? event.peer;
    if (!id) return;
    const route =
      this.routes.get(id) ??
      (event.type === "datachannel" || event.type === "track"
        ? this.routes.get(event.peer ?? "")
        : undefined);
    if (route) route(event);
    else this.early.set(id, [...(this.early.get(id) ?? []), event]);
  }
}

export interface EngineEvent {
  type: string;
  peer?: string;
  track?: string;
  channel?: string;
  state?: string;
  candidate?: string | null;
  sdpMLineIndex?: number;
  sdpMid?: string;
  mid?: string;
  streamId?: string;
  trackId?: string;
  label?: string;
  ordered?: boolean;
  protocol?: string;
  negotiated?: boolean;
  id?: number;
  data?: string;
  binary?: boolean;
  message?: string;
}

/** One entry of a statistics report: `id`, `type`, `timestamp` and the type's fields. */
export interface StatsEntry {
  id: string;
  type: string;
  [field: string]: unknown;
}
