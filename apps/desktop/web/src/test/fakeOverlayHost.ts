/** An overlay host in memory for tests: records each call and answers as told. */
import type {
  ForegroundSnapshot,
  OverlayHost,
  OverlayPairing,
  RawInputStatus,
  RestoreReport,
  TakeReport,
} from "../base/overlay/host";
import type { RawInputEvent } from "../base/overlay/inputRouter";
import type { MonitorInfo, Rect } from "../base/overlay/settings";

export class FakeOverlayHost implements OverlayHost {
  readonly calls: string[] = [];
  monitorList: MonitorInfo[] = [
    {
      name: "monitor-0",
      x: 0,
      y: 0,
      width: 1920,
      height: 1080,
      scaleFactor: 1,
    },
  ];
  visible = false;
  rect: Rect = { x: 0, y: 0, width: 200, height: 100 };
  ignoreCursor = true;
  /** Answers of hasForeground, by default true once taken. */
  overlayForeground: () => boolean = () => !this.ignoreCursor;
  previousForeground: () => boolean = () => true;
  takeReport: TakeReport = { overlayFocused: false, error: null };
  restoreReport: RestoreReport = { foregroundRestored: true };
  cursorRelation = "foreign";
  published: Record<string, unknown>[] = [];
  pairings: OverlayPairing[] = [];
  hotkey: ((pressed: boolean) => void) | null = null;
  hotkeyText = "";
  raw: ((e: RawInputEvent) => void) | null = null;
  failing = new Map<string, string>();

  private async call(name: string): Promise<void> {
    this.calls.push(name);
    await Promise.resolve();
    const text = this.failing.get(name);
    if (text !== undefined) throw new Error(text);
  }

  /** Calls of these names, in order. */
  only(...names: string[]): string[] {
    return this.calls.filter((c) => names.some((n) => c.startsWith(n)));
  }

  async monitors() {
    await this.call("monitors");
    return this.monitorList;
  }
  async isVisible() {
    await this.call("isVisible");
    return this.visible;
  }
  async show() {
    await this.call("show");
    this.visible = true;
  }
  async hide() {
    await this.call("hide");
    this.visible = false;
  }
  async setAlwaysOnTop() {
    await this.call("setAlwaysOnTop");
  }
  async setIgnoreCursorEvents(flag: boolean) {
    await this.call(`setIgnoreCursorEvents:${flag}`);
    this.ignoreCursor = flag;
  }
  async setRect(rect: Rect) {
    await this.call(`setRect:${rect.width}x${rect.height}@${rect.x},${rect.y}`);
    this.rect = rect;
  }
  async outerRect() {
    await this.call("outerRect");
    return this.rect;
  }
  async hasForeground() {
    await this.call("hasForeground");
    return this.overlayForeground();
  }
  async previousHasForeground() {
    await this.call("previousHasForeground");
    return this.previousForeground();
  }
  async foregroundSnapshot(): Promise<ForegroundSnapshot> {
    await this.call("foregroundSnapshot");
    return {
      previousHasForeground: this.previousForeground(),
      overlayHasForeground: this.overlayForeground(),
      cursorTarget: { relation: this.cursorRelation },
    };
  }
  async takeForeground() {
    await this.call("takeForeground");
    return { ...this.takeReport };
  }
  async restoreForeground(reason: string) {
    await this.call(`restoreForeground:${reason}`);
    return { reason, ...this.restoreReport };
  }
  async publish(state: unknown) {
    await this.call("publish");
    this.published.push(state as Record<string, unknown>);
  }
  async pair(pairing: OverlayPairing) {
    await this.call("pair");
    this.pairings.push(pairing);
  }
  async bindHotkey(text: string, callback: (pressed: boolean) => void) {
    await this.call(`bindHotkey:${text}`);
    this.hotkeyText = text;
    this.hotkey = callback;
  }
  async unbindHotkey() {
    await this.call("unbindHotkey");
    this.hotkey = null;
    this.hotkeyText = "";
  }
  rawStatus: RawInputStatus = { state: "ready" };
  async startRawInput() {
    await this.call("startRawInput");
    return this.rawStatus;
  }
  async rawInputStatus() {
    await this.call("rawInputStatus");
    return this.rawStatus;
  }
  async reinitRawInput() {
    await this.call("reinitRawInput");
    return this.rawStatus;
  }
  listenRawInput(callback: (e: RawInputEvent) => void) {
    this.calls.push("listenRawInput");
    this.raw = callback;
    return () => {
      if (this.raw === callback) this.raw = null;
    };
  }
  get lastState(): Record<string, unknown> | undefined {
    return this.published.at(-1);
  }
}
