import { ServiceBridge } from "./services";
import type { Unlisten, WindowLabel } from "./bridge";
import type { CallLog } from "./callLog";

/** The object the desktop host injects into its own pages at document start. */
export interface PageIpc {
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  /** Local file path → loadable address, when the host offers it. */
  convertFileSrc?(path: string): string;
}

export class NativeBridge extends ServiceBridge {
  readonly kind = "native";
  readonly isDesktop = true;

  constructor(
    private readonly ipc: PageIpc,
    label: WindowLabel,
    private readonly log?: CallLog,
  ) {
    super(label);
  }

  invokeRaw(
    command: string,
    args: Record<string, unknown> = {},
  ): Promise<unknown> {
    let answer: Promise<unknown>;
    try {
      answer = this.ipc.invoke(command, args);
    } catch (error) {
      answer = Promise.reject(error);
    }
    this.log?.note(command, args, answer);
    return answer;
  }

  listen(event: string, handler: (payload: unknown) => void): Unlisten {
    try {
      const stop = this.ipc.listen(event, handler);
      return typeof stop === "function" ? stop : () => {};
    } catch {
      return () => {};
    }
  }

  fileAddress(path: string): string | null {
    try {
      return this.ipc.convertFileSrc ? this.ipc.convertFileSrc(path) : null;
    } catch {
      return null;
    }
  }
}
