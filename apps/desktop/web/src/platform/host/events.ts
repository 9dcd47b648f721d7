import type { Unlisten } from "./bridge";

/** Named events within one page: the browser bridge's and the fake's event service. */
export class EventBus {
  private readonly handlers = new Map<
    string,
    Set<(payload: unknown) => void>
  >();

  listen(event: string, handler: (payload: unknown) => void): Unlisten {
    let set = this.handlers.get(event);
    if (!set) this.handlers.set(event, (set = new Set()));
    set.add(handler);
    return () => void set.delete(handler);
  }

  fire(event: string, payload: unknown = null): void {
    for (const handler of [...(this.handlers.get(event) ?? [])])
      handler(payload);
  }

  count(event: string): number {
    return this.handlers.get(event)?.size ?? 0;
  }
}
