/** The overlay controller's view of the desktop host; a fake stands in for tests. */
import type { RawInputEvent } from "./inputRouter";
import type { MonitorInfo, Rect } from "./settings";

export interface TakeReport {
  previousProcess?: string;
  previousWindow?: string;
  focusableSet?: boolean;
  clipReleased?: boolean;
  foregroundTaken?: boolean;
  overlayFocused?: boolean;
  cursorVisible?: boolean;
  error?: string | null;
  hitRegionAfter?: unknown;
}

export interface RestoreReport {
  reason?: string;
  foregroundRestored?: boolean;
  nothingOutstanding?: boolean;
  error?: string | null;
  [probe: string]: unknown;
}

export interface ForegroundSnapshot {
  previousHasForeground: boolean;
  overlayHasForeground: boolean;
  cursorTarget: { relation: string; [field: string]: unknown };
}

export interface RawInputStatus {
  state: string;
  error?: string | null;
  [field: string]: unknown;
}

export interface OverlayPairing {
  endpoint: string;
  code: string;
  allowActions: boolean;
}

export interface OverlayHost {
  monitors(): Promise<MonitorInfo[]>;
  isVisible(): Promise<boolean>;
  show(): Promise<void>;
  hide(): Promise<void>;
  setAlwaysOnTop(flag: boolean): Promise<void>;
  setIgnoreCursorEvents(flag: boolean): Promise<void>;
  setRect(rect: Rect): Promise<void>;
  outerRect(): Promise<Rect>;
  hasForeground(): Promise<boolean>;
  previousHasForeground(): Promise<boolean>;
  foregroundSnapshot(): Promise<ForegroundSnapshot>;
  takeForeground(): Promise<TakeReport>;
  restoreForeground(reason: string): Promise<RestoreReport>;
  publish(state: unknown): Promise<void>;
  pair(pairing: OverlayPairing): Promise<void>;
  bindHotkey(text: string, callback: (pressed: boolean) => void): Promise<void>;
  unbindHotkey(): Promise<void>;
  startRawInput(): Promise<RawInputStatus>;
  rawInputStatus(): Promise<RawInputStatus>;
  reinitRawInput(): Promise<RawInputStatus>;
  listenRawInput(callback: (event: RawInputEvent) => void): () => void;
}
