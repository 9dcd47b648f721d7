import { ServiceBridge } from "./services";
import { EventBus } from "./events";
import type { Unlisten } from "./bridge";

export const DESKTOP_NEEDED =
  "This needs the Corvalen desktop app; it is not available in a browser tab.";

/**
 * The pages opened in a plain browser: no host commands (every call is
 * refused, which the pages treat as "the desktop app is needed"), events stay
 * inside the page.
 */
export class BrowserBridge extends ServiceBridge {
  readonly kind = "browser";
  readonly isDesktop = false;
  private readonly bus = new EventBus();

  constructor() {
    super("main");
  }

  invokeRaw(
    command: string,
    args: Record<string, unknown> = {},
  ): Promise<unknown> {
    if (command === "plugin:event|emit" || command === "plugin:event|emit_to") {
      this.bus.fire(String(args.event), args.payload);
      return Promise.resolve(null);
    }
    return Promise.reject(DESKTOP_NEEDED);
  }

  listen(event: string, handler: (payload: unknown) => void): Unlisten {
    return this.bus.listen(event, handler);
  }

  fileAddress(): string | null {
    return null;
  }
}
