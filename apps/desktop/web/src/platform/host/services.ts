import type { CommandArgList, CommandName, CommandResult } from "./commands";
import type { HostServiceTypes } from "./commandTable.gen";
import { failureText } from "../../base/errorText";
import type {
  DownloadOutcome,
  FileDialogOptions,
  HostBridge,
  HostNotifications,
  HostWindow,
  Monitor,
  PhysicalPosition,
  PhysicalSize,
  Unlisten,
  WindowLabel,
} from "./bridge";

/**
 * The host services expressed as "plugin:<service>|<command>" calls over one
 * invoke; the native bridge and the fake share them, so the fake sees exactly
 * the calls the real host would.
 */
export abstract class ServiceBridge implements HostBridge {
  abstract readonly kind: HostBridge["kind"];
  abstract readonly isDesktop: boolean;
  abstract invokeRaw(
    command: string,
    args?: Record<string, unknown>,
  ): Promise<unknown>;
  abstract listen(event: string, handler: (payload: unknown) => void): Unlisten;
  abstract fileAddress(path: string): string | null;

  constructor(private readonly selfLabel: WindowLabel) {}

  /** A host service's command with the arguments and answer the program declares. */
  private service<C extends keyof HostServiceTypes>(
    command: C,
    args: HostServiceTypes[C]["args"],
  ): Promise<HostServiceTypes[C]["result"]> {
    return this.invokeRaw(command, args as Record<string, unknown>) as Promise<
      HostServiceTypes[C]["result"]
    >;
  }

  /** Answers asked for before the page's code asked: see `askEarly`. */
  private readonly early = new Map<string, Promise<unknown>>();

  /**
   * Asks the host now for commands without arguments that the page is sure
   * to ask as soon as its code has run: the host answers while that code is
   * still being parsed, and the page's own first ask of each takes the
   * answer instead of asking again. Only for commands that are always asked
   * at start, so that no answer waits to be taken later, when it may be old.
   */
  askEarly(commands: readonly CommandName[]): void {
    for (const command of commands) {
      const answer = this.invokeRaw(command, {});
      // A failure reaches the later ask; until then it is not unhandled.
      answer.catch(() => {});
      this.early.set(command, answer);
    }
  }

  invoke<C extends CommandName>(
    command: C,
    ...[args]: CommandArgList<C>
  ): Promise<CommandResult<C>> {
    const early = args === undefined ? this.early.get(command) : undefined;
    if (early) {
      this.early.delete(command);
      return early as Promise<CommandResult<C>>;
    }
    return this.invokeRaw(
      command,
      (args ?? {}) as Record<string, unknown>,
    ) as Promise<CommandResult<C>>;
  }

  async emit(event: string, payload: unknown = null): Promise<void> {
    await this.service("plugin:event|emit", { event, payload });
  }

  async emitTo(
    target: WindowLabel,
    event: string,
    payload: unknown = null,
  ): Promise<void> {
    await this.service("plugin:event|emit_to", { target, event, payload });
  }

  window(label: WindowLabel): HostWindow {
    const call = async <C extends WindowCommand>(
      command: C,
      extra?: Omit<HostServiceTypes[`plugin:window|${C}`]["args"], "label">,
    ) =>
      this.service(`plugin:window|${command}`, {
        label,
        ...extra,
      } as HostServiceTypes[`plugin:window|${C}`]["args"]);
    return {
      isVisible: async () => (await call("is_visible")) === true,
      show: async () => void (await call("show")),
      hide: async () => void (await call("hide")),
      setAlwaysOnTop: async (value) =>
        void (await call("set_always_on_top", { value })),
      setIgnoreCursorEvents: async (value) =>
        void (await call("set_ignore_cursor_events", { value })),
      setPosition: async ({ x, y }) =>
        void (await call("set_position", { x, y })),
      setSize: async ({ width, height }) =>
        void (await call("set_size", { width, height })),
      outerPosition: async () =>
        (await call("outer_position")) as PhysicalPosition,
      outerSize: async () => (await call("outer_size")) as PhysicalSize,
      setFocus: async () => void (await call("set_focus")),
      startDragging: async () => void (await call("start_dragging")),
      emit: (event, payload = null) => this.emitTo(label, event, payload),
    };
  }

  async monitors(): Promise<Monitor[]> {
    const list = await this.service("plugin:window|available_monitors", {});
    return Array.isArray(list) ? (list as Monitor[]) : [];
  }

  async setZoom(factor: number): Promise<void> {
    await this.service("plugin:webview|set_webview_zoom", {
      label: this.selfLabel,
      value: factor,
    });
  }

  private choosing = false;

  /**
   * One file chooser at a time: a second request while one is open (a
   * double click, another button) asks nothing and answers "nothing chosen".
   */
  async openFileDialog(
    options: FileDialogOptions = {},
  ): Promise<string | string[] | null> {
    if (this.choosing) return null;
    this.choosing = true;
    try {
      return await this.service("plugin:dialog|open", { options });
    } finally {
      this.choosing = false;
    }
  }

  /**
   * The host writes only data the page hands over itself, so the blob travels
   * as a data: URL; the host's answer is the outcome, and a call the host
   * could not take is a failure with its reason.
   */
  async offerDownload(name: string, data: Blob): Promise<DownloadOutcome> {
    try {
      const url = await dataUrlOf(data);
      return downloadOutcome(
        await this.service("plugin:dialog|download", { name, url }),
      );
    } catch (error) {
      return { state: "failed", reason: failureText(error) };
    }
  }

  async openPath(path: string): Promise<void> {
    await this.service("plugin:opener|open_path", { path });
  }

  readonly notifications: HostNotifications = {
    isPermissionGranted: async () =>
      (await this.service("plugin:notification|is_permission_granted", {})) ===
      true,
    requestPermission: async () =>
      String(await this.service("plugin:notification|request_permission", {})),
    send: async ({ title, body }) =>
      void (await this.service("plugin:notification|notify", {
        title,
        body,
      })),
  };
}

/** The window service's commands, without their prefix. */
type WindowCommand = keyof HostServiceTypes extends infer K
  ? K extends `plugin:window|${infer C}`
    ? C
    : never
  : never;

function dataUrlOf(data: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("unreadable"));
    reader.readAsDataURL(data);
  });
}

function downloadOutcome(answer: unknown): DownloadOutcome {
  const record = (answer ?? {}) as {
    state?: unknown;
    reason?: unknown;
    name?: unknown;
  };
  if (record.state === "saved")
    return typeof record.name === "string" && record.name !== ""
      ? { state: "saved", name: record.name }
      : { state: "saved" };
  if (record.state === "failed")
    return { state: "failed", reason: String(record.reason ?? "") };
  return { state: "cancelled" };
}
