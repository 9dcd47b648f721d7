import type { CommandArgList, CommandName, CommandResult } from "./commands";
import type { FileDialogOptions } from "./records";

export type { FileDialogOptions } from "./records";

export type WindowLabel = "main" | "overlay";

export interface PhysicalPosition {
  x: number;
  y: number;
}
export interface PhysicalSize {
  width: number;
  height: number;
}
export interface Monitor {
  name: string | null;
  position: PhysicalPosition;
  size: PhysicalSize;
  scaleFactor: number;
  workArea?: { position: PhysicalPosition; size: PhysicalSize };
}

/** A native window looked up by its label. */
export interface HostWindow {
  isVisible(): Promise<boolean>;
  show(): Promise<void>;
  hide(): Promise<void>;
  setAlwaysOnTop(value: boolean): Promise<void>;
  /** True lets clicks pass through to the window below. */
  setIgnoreCursorEvents(value: boolean): Promise<void>;
  setPosition(position: PhysicalPosition): Promise<void>;
  setSize(size: PhysicalSize): Promise<void>;
  outerPosition(): Promise<PhysicalPosition>;
  outerSize(): Promise<PhysicalSize>;
  setFocus(): Promise<void>;
  startDragging(): Promise<void>;
  emit(event: string, payload?: unknown): Promise<void>;
}

export interface HostNotifications {
  isPermissionGranted(): Promise<boolean>;
  requestPermission(): Promise<string>;
  send(message: { title: string; body: string }): Promise<void>;
}

export type Unlisten = () => void;

/** What became of a file offered for download. */
export type DownloadOutcome =
  /** `name`: the file name the user saved under, when the host knows it. */
  | { state: "saved"; name?: string }
  | { state: "cancelled" }
  | { state: "failed"; reason: string };

/**
 * Everything the pages ask of the desktop host. Views get it from a React
 * context, logic through its constructor; nothing else reaches the host.
 */
export interface HostBridge {
  readonly kind: "native" | "browser" | "fake";
  /** True inside the desktop program (the page bridge object is present). */
  readonly isDesktop: boolean;
  invoke<C extends CommandName>(
    command: C,
    ...args: CommandArgList<C>
  ): Promise<CommandResult<C>>;
  /** For a host command this map does not name yet; same contract as `invoke`. */
  invokeRaw(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Unlisten;
  /** To every window that listens (the other window included). */
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(target: WindowLabel, event: string, payload?: unknown): Promise<void>;
  window(label: WindowLabel): HostWindow;
  monitors(): Promise<Monitor[]>;
  /** Zoom factor of this window's page (1 = 100 %). */
  setZoom(factor: number): Promise<void>;
  /** The chosen path, the chosen paths, or null when cancelled. */
  openFileDialog(
    options?: FileDialogOptions,
  ): Promise<string | string[] | null>;
  /**
   * Saves `data` where the user chooses in the save dialog, which opens in the
   * download folder with `name` suggested.
   */
  offerDownload(name: string, data: Blob): Promise<DownloadOutcome>;
  /** An address the page can load for a local file; null outside the host. */
  fileAddress(path: string): string | null;
  openPath(path: string): Promise<void>;
  readonly notifications: HostNotifications;
}

export { failureText } from "../../base/errorText";
