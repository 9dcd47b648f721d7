/**
 * Managed servers: the same text frames through the host's pinned
 * connections ("managed_open" and friends), and sign-in through
 * "managed_http".
 */
import type { HttpPoster } from "../../base/server/auth";
import { ShownTransportError } from "../../base/server/auth";
import type { SocketFacade, SocketFactory } from "../../base/server/envelope";
import { isObject } from "../../base/records";
import { failureText } from "../../base/errorText";
import type { CommandArgs, CommandName, CommandResult } from "../host/commands";

/** The part of the host the managed transport needs. */
export interface ManagedHost {
  invokeRaw(
    command: CommandName,
    args?: Record<string, unknown>,
  ): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

type ManagedCommand =
  "managed_open" | "managed_send" | "managed_close" | "managed_http";

/** A managed call with the arguments and answer the program declares for it. */
function call<C extends ManagedCommand>(
  host: ManagedHost,
  command: C,
  args: CommandArgs<C>,
): Promise<CommandResult<C>> {
  return host.invokeRaw(command, args) as Promise<CommandResult<C>>;
}

export interface FirstContact {
  name: string;
  keyId: string;
  publicKey: string;
  corroborated: boolean;
}

export interface InviteNeeded {
  name: string;
  why: string;
}

export type TrustRequest =
  { firstContact: FirstContact } | { needsInvite: InviteNeeded };

export function managedPoster(host: ManagedHost, name: string): HttpPoster {
  return {
    async post(path, body) {
      let reply: unknown;
      try {
        reply = await call(host, "managed_http", { name, path, body });
      } catch (error) {
        throw new ShownTransportError(failureText(error));
      }
      const r = isObject(reply) ? reply : {};
      return {
        status: typeof r.status === "number" ? r.status : 0,
        json: r.json ?? null,
      };
    },
  };
}

/** One managed connection behind the socket facade. */
class ManagedSocket implements SocketFacade {
  onopen: (() => void) | null = null;
  onmessage: ((text: string) => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: ((error: unknown) => void) | null = null;
  private id: number | null = null;
  private closed = false;
  private readonly early = new Map<number, string[]>();
  private readonly unsent: string[] = [];
  private readonly stops: (() => void)[];

  constructor(
    private readonly host: ManagedHost,
    private readonly name: string,
    private readonly onTrust: (request: TrustRequest) => void,
    private readonly deliver: (work: () => void) => void,
  ) {
    // Listen first: frames may arrive before "managed_open" answers.
    this.stops = [
      host.listen("managed://frame", (payload) => this.frame(payload)),
      host.listen("managed://closed", (payload) => this.ended(payload)),
    ];
    void this.open();
  }

  private async open(): Promise<void> {
    let result: unknown;
    try {
      result = await call(this.host, "managed_open", { name: this.name });
    } catch (error) {
      return this.finish(new Error(failureText(error)));
    }
    if (this.closed) {
      const id = isObject(result) ? result.id : null;
      if (typeof id === "number")
        call(this.host, "managed_close", { id }).catch(() => {});
      return;
    }
    const r = isObject(result) ? result : {};
    if (isObject(r.needsInvite)) {
      this.onTrust({ needsInvite: r.needsInvite as unknown as InviteNeeded });
      return this.finish(null);
    }
    if (isObject(r.firstContact)) {
      this.onTrust({ firstContact: r.firstContact as unknown as FirstContact });
      return this.finish(null);
    }
    if (typeof r.id !== "number")
      return this.finish(new Error(`${this.name} did not open a connection`));
    this.id = r.id;
    const kept = this.early.get(r.id) ?? [];
    this.early.clear();
    for (const text of kept) {
      if (this.closed) return;
      this.onmessage?.(text);
    }
    if (this.closed) return;
    this.onopen?.();
    for (const text of this.unsent.splice(0)) this.forward(text);
  }

  private frame(payload: unknown): void {
    if (this.closed || !isObject(payload)) return;
    const { id, text } = payload;
    if (typeof id !== "number" || typeof text !== "string") return;
    if (this.id === null) {
      const list = this.early.get(id) ?? [];
      list.push(text);
      this.early.set(id, list);
    } else if (id === this.id) {
      // A frame still waiting when the page closes the socket is not heard.
      this.deliver(() => {
        if (!this.closed) this.onmessage?.(text);
      });
    }
  }

  private ended(payload: unknown): void {
    if (this.closed || !isObject(payload) || payload.id !== this.id) return;
    const why = typeof payload.why === "string" ? payload.why : "";
    // The end follows the frames still waiting, as it followed them here.
    this.deliver(() => this.finish(why ? new Error(why) : null));
  }

  private forward(text: string): void {
    if (this.id === null) return;
    call(this.host, "managed_send", { id: this.id, text }).catch((error) =>
      this.onerror?.(new Error(failureText(error))),
    );
  }

  send(text: string): void {
    if (this.closed) return;
    if (this.id === null) this.unsent.push(text);
    else this.forward(text);
  }

  close(): void {
    this.finish(null);
  }

  private finish(error: Error | null): void {
    if (this.closed) return;
    this.closed = true;
    for (const stop of this.stops) stop();
    if (this.id !== null)
      call(this.host, "managed_close", { id: this.id }).catch(() => {});
    if (error) this.onerror?.(error);
    this.onclose?.();
  }
}

/**
 * A socket factory for a managed name; trust answers go to `onTrust`. What
 * the connection hears after it opened (frames, then its end) is handed to
 * `deliver` in arrival order; by default it is applied at once.
 */
export function managedSocketFactory(
  host: ManagedHost,
  name: string,
  onTrust: (request: TrustRequest) => void,
  deliver: (work: () => void) => void = (work) => work(),
): SocketFactory {
  return () => new ManagedSocket(host, name, onTrust, deliver);
}
