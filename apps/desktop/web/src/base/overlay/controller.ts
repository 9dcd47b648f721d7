/**
 * The main window's side of the game overlay: places and shows the overlay
 * window, decides when it takes the pointer and gives it back, binds the
 * hotkey, routes raw input, keeps a watchdog that sends a stuck window back to
 * click-through, and publishes what the overlay page draws.
 *
 * Host calls overlap freely; every take or give-back bumps `transitionId`, and
 * only the transition that is still the latest may settle the hand-off.
 */
import type { Clock, KeyValueStore, TimerId } from "../env";
import {
  type AttemptState,
  type NewAttempt,
  type QuickActionAttempt,
  QuickActionFeedback,
} from "./feedback";
import type {
  OverlayHost,
  OverlayPairing,
  RawInputStatus,
  RestoreReport,
  TakeReport,
} from "./host";
import { InputRouter, type RawInputEvent } from "./inputRouter";
import {
  type ActivationSource,
  type BindingTarget,
  type ControlBinding,
  type DroppedBinding,
  type OverlayProfile,
  type OverlaySettings,
  currentProfile,
  insideMonitor,
  loadOverlaySettings,
  monitorOfRect,
  normalizeOverlaySettings,
  placementRect,
  profileFromRect,
  replaceProfile,
  saveOverlaySettings,
} from "./settings";

export const WATCHDOG_MS = 2000;
export const SETTLE_MS = 150;
export const POLL_MS = 10;
export const RADAR_SPACING_MS = 500;
export const DECK_SIZE = 8;
export const HIT_MARGIN = 3;
export const BUILD_ID = "0.3.1+0b364d7";

export const SAVE_BINDING_FAILED =
  "Corvalen could not save that binding, so nothing was changed. Check that this device allows local storage.";
export const TAKE_FAILED_DEFAULT =
  "the overlay could not take the foreground from the game";
export const takeFailedText = (reason: string) =>
  `Corvalen couldn't take pointer focus — try again (${reason})`;

export type QuickBlocked =
  "" | "no-primary" | "not-executable" | "confirm-required";

export interface QuickActionView {
  label: string;
  blocked: QuickBlocked;
  attempt: QuickActionAttempt | null;
}

export interface OverlayState {
  mode: OverlayProfile["mode"];
  scale: number;
  opacity: number;
  streamerMode: boolean;
  interactive: boolean;
  layoutEdit: boolean;
  quickAction: QuickActionView;
  radar: unknown;
  appearance: unknown;
  /** The bridge refused the last operations snapshot, so the overlay's is not current. */
  snapshotRefused: boolean;
}

export interface FocusTelemetry {
  overlay_actually_focused_while_passive: number;
  handoff_pending_at_sample: number;
  foreground_restoration_failed: number;
  foreground_take_failed: number;
}

export interface OverlayDiagnostics {
  schemaVersion: 1;
  sampledAt: string;
  buildId: string;
  state: {
    running: boolean;
    interactive: boolean;
    capturing: boolean;
    captureTarget: BindingTarget | null;
    rawInputAttached: boolean;
    streamerMode: boolean;
    monitorName: string;
    lastSource: string;
    lastError: string | null;
  };
  focusTelemetry: FocusTelemetry;
  focusTiming: {
    lastTakeMs: number;
    lastRestoreMs: number;
    lastTakeSettled: boolean;
    lastRestoreSettled: boolean;
  };
  lastHandoff: Record<string, unknown> | null;
  lastRestore: RestoreReport | null;
  rawInput: RawInputStatus | null;
}

const message = (e: unknown): string => {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  if (typeof e === "object" && e !== null) {
    const m = (e as { message?: unknown }).message;
    if (typeof m === "string") return m;
  }
  return String(e);
};

/** The take report's error counts only when it is a non-empty text. */
const reportError = (r: TakeReport | null): string =>
  r && typeof r.error === "string" && r.error !== "" ? r.error : "";

export interface ControllerDeps {
  host: OverlayHost;
  storage: KeyValueStore;
  clock: Clock;
}

export class OverlayController {
  settings: OverlaySettings;
  dropped: DroppedBinding[];
  monitorName = "";
  game = "";
  streamerMode = false;
  appearance: unknown = null;
  snapshotRefused = false;
  interactive = false;
  dismissed = false;
  layoutEdit = false;
  running = false;
  lastError: string | null = null;
  lastSource = "";
  capturing = false;
  lastHandoff: TakeReport | null = null;
  lastRestore: RestoreReport | null = null;
  rawInput: RawInputStatus | null = null;
  quickLabel = "";
  quickBlocked: QuickBlocked = "";
  readonly feedback: QuickActionFeedback;
  readonly router: InputRouter;
  readonly focusTelemetry: FocusTelemetry = {
    overlay_actually_focused_while_passive: 0,
    handoff_pending_at_sample: 0,
    foreground_restoration_failed: 0,
    foreground_take_failed: 0,
  };
  readonly focusTiming = {
    lastTakeMs: -1,
    lastRestoreMs: -1,
    lastTakeSettled: false,
    lastRestoreSettled: false,
  };

  onQuickAction: () => void = () => {};
  onBindingsChanged: () => void = () => {};
  onDismissedChanged: (dismissed: boolean) => void = () => {};
  onCaptureCancelled: () => void = () => {};
  onError: (text: string) => void = () => {};
  onStarted: () => void = () => {};
  /** Any change a view may show. */
  onChange: () => void = () => {};

  private visibleBeforeInteraction: boolean | null = null;
  private handoffOutstanding = false;
  private hotkeyConsumedByReveal = false;
  private transitionId = 0;
  private inputEdgeSeq = 0;
  private interactiveEdge = -1;
  private interactiveGeneration = -1;
  private hotkeyBound = "";
  private hotkeyTurn: Promise<void> = Promise.resolve();
  private watchdog: TimerId | null = null;
  private radar: unknown = null;
  private lastRadarPublish = -Infinity;
  private takeSettling = false;
  private rawListener: (() => void) | null = null;
  private attaching: Promise<void> = Promise.resolve();
  private published = "";
  private pairing: OverlayPairing | null = null;
  private readonly host: OverlayHost;
  private readonly storage: KeyValueStore;
  private readonly clock: Clock;

  constructor(deps: ControllerDeps) {
    this.host = deps.host;
    this.storage = deps.storage;
    this.clock = deps.clock;
    const loaded = loadOverlaySettings(deps.storage);
    this.settings = loaded.settings;
    this.dropped = loaded.dropped;
    this.feedback = new QuickActionFeedback(() => this.clock.now());
    this.router = new InputRouter(this.settings.bindings);
  }

  get profile(): OverlayProfile {
    return currentProfile(this.settings, this.monitorName, this.game);
  }

  get needsEscapeRecovery(): boolean {
    return this.interactive || this.router.armed !== null;
  }

  get captureTarget(): BindingTarget | null {
    return this.router.armed;
  }

  private fail(step: string, e: unknown): void {
    const text = `${step}: ${message(e)}`;
    this.lastError = text;
    this.onError(text);
    this.onChange();
  }

  noteError(text: string): void {
    this.lastError = text;
    this.onError(text);
    this.onChange();
  }

  private sleep(ms: number): Promise<void> {
    return new Promise((resolve) => this.clock.setTimeout(resolve, ms));
  }

  /** Probes until true or the settle limit passes; answers [settled, elapsed ms]. */
  private async settle(
    probe: () => Promise<boolean>,
  ): Promise<[boolean, number]> {
    const start = this.clock.now();
    for (;;) {
      let ok: boolean;
      try {
        ok = await probe();
      } catch {
        ok = false;
      }
      const elapsed = this.clock.now() - start;
      if (ok) return [true, elapsed];
      if (elapsed >= SETTLE_MS) return [false, elapsed];
      await this.sleep(POLL_MS);
    }
  }

  // ---- settings ------------------------------------------------------

  async update(next: OverlaySettings): Promise<void> {
    const wasEnabled = this.settings.enabled;
    const hadActions = this.settings.allowActions;
    this.settings = normalizeOverlaySettings(next).settings;
    this.router.setBindings(this.settings.bindings);
    saveOverlaySettings(this.storage, this.settings);
    this.onChange();
    if (!this.settings.enabled) return this.stop();
    if (!wasEnabled) return this.start();
    await this.bindHotkey();
    await this.place();
    await this.publish();
    if (hadActions !== this.settings.allowActions) this.onStarted();
  }

  async place(): Promise<void> {
    const monitors = await this.host.monitors();
    const monitor =
      monitors.find((m) => m.name === this.settings.monitor) ?? monitors[0];
    if (!monitor) return;
    this.monitorName = monitor.name;
    await this.host.setRect(placementRect(monitor, this.profile));
  }

  async rememberPlacement(): Promise<void> {
    const [monitors, rect] = await Promise.all([
      this.host.monitors(),
      this.host.outerRect(),
    ]);
    const monitor = monitorOfRect(monitors, rect, this.monitorName);
    if (!monitor) return;
    this.monitorName = monitor.name;
    const profile = profileFromRect(this.profile, monitor, this.game, rect);
    await this.update({
      ...this.settings,
      monitor: monitor.name,
      profiles: replaceProfile(this.settings.profiles, profile),
    });
  }

  /** Mode, scale or opacity edited in the panel change the current profile. */
  async editProfile(
    patch: Partial<Pick<OverlayProfile, "mode" | "scale" | "opacity">>,
  ): Promise<void> {
    const current = this.profile;
    const changed = {
      ...current,
      ...patch,
      monitor: current.monitor || this.monitorName,
    };
    await this.update({
      ...this.settings,
      profiles: replaceProfile(this.settings.profiles, changed),
    });
  }

  // ---- life cycle ----------------------------------------------------

  async start(): Promise<void> {
    if (!this.settings.enabled) return;
    this.dismissed = false;
    try {
      await this.place();
      await this.host.setAlwaysOnTop(true);
      await this.goPassive("keyup");
      await this.host.show();
      await this.bindHotkey();
      this.running = true;
      this.watchdog ??= this.clock.setInterval(
        () => void this.tick(),
        WATCHDOG_MS,
      );
      this.onChange();
      this.onStarted();
    } catch (e) {
      this.fail("start", e);
      await this.host.setIgnoreCursorEvents(true).catch(() => {});
      await this.host.hide().catch(() => {});
      this.running = false;
    }
  }

  async stop(): Promise<void> {
    this.running = false;
    this.interactive = false;
    this.dismissed = false;
    if (this.watchdog !== null) this.clock.clearInterval(this.watchdog);
    this.watchdog = null;
    await this.hotkeyInTurn(() => this.releaseHotkey());
    this.layoutEdit = false;
    await this.host.setIgnoreCursorEvents(true).catch(() => {});
    await this.host.restoreForeground("stop").catch(() => {});
    try {
      await this.host.hide();
    } catch (e) {
      this.fail("hide", e);
    }
    this.onChange();
  }

  private wantedHotkey(): string {
    const keyboard = this.settings.activation.some(
      (a) => a === "keyboard-hold" || a === "keyboard-toggle",
    );
    return this.settings.enabled && keyboard ? this.settings.hotkey.trim() : "";
  }

  /**
   * Binding and releasing the hotkey take turns: settings changed close
   * together (the hotkey, then the mode) would otherwise each release what
   * the other bound, leaving a moment with no hotkey in which a press is lost.
   */
  private hotkeyInTurn(work: () => Promise<void>): Promise<void> {
    const turn = this.hotkeyTurn.then(work);
    this.hotkeyTurn = turn;
    return turn;
  }

  private bindHotkey(): Promise<void> {
    return this.hotkeyInTurn(async () => {
      const wanted = this.wantedHotkey();
      if (wanted === this.hotkeyBound) return;
      await this.releaseHotkey();
      if (wanted === "") return;
      try {
        await this.host.bindHotkey(wanted, (pressed) => this.onHotkey(pressed));
        this.hotkeyBound = wanted;
        this.lastError = null;
      } catch (e) {
        this.fail("hotkey", e);
      }
    });
  }

  private async releaseHotkey(): Promise<void> {
    try {
      await this.host.unbindHotkey();
    } catch (e) {
      this.fail("unbindHotkey", e);
    }
    this.hotkeyBound = "";
  }

  get boundHotkey(): string {
    return this.hotkeyBound;
  }

  onHotkey(pressed: boolean): void {
    if (!this.running) return;
    if (this.dismissed) {
      if (pressed) {
        this.hotkeyConsumedByReveal = true;
        void this.reveal("keyboard");
      }
      return;
    }
    if (this.hotkeyConsumedByReveal) {
      if (!pressed) this.hotkeyConsumedByReveal = false;
      return;
    }
    if (this.settings.holdToInteract) {
      if (pressed) void this.enterInteraction("keyboard-hold");
      else void this.exitInteraction("keyboard-hold");
    } else if (pressed) {
      if (this.interactive) void this.exitInteraction("keyboard-toggle");
      else void this.enterInteraction("keyboard-toggle");
    }
  }

  // ---- taking and giving back the pointer ----------------------------

  async enterInteraction(source: ActivationSource): Promise<void> {
    if (!this.running || this.capturing) return;
    if (!this.settings.activation.includes(source)) {
      this.lastError = `${source} is not an enabled way to open the overlay`;
      this.onChange();
      return;
    }
    this.lastSource = source;
    let visible: boolean;
    try {
      visible = await this.host.isVisible();
    } catch {
      visible = true;
    }
    if (!this.interactive && this.visibleBeforeInteraction === null)
      this.visibleBeforeInteraction = visible;
    if (!visible) await this.host.show();
    await this.interact();
  }

  async exitInteraction(source = "app-button"): Promise<void> {
    const reason =
      source === "escape" || source === "watchdog" || source === "error"
        ? source
        : "keyup";
    await this.goPassive(reason);
  }

  async pressInteraction(source: ActivationSource): Promise<void> {
    if (!this.settings.holdToInteract && this.interactive)
      await this.exitInteraction(source);
    else await this.enterInteraction(source);
  }

  private async interact(): Promise<void> {
    this.transitionId += 1;
    const transition = this.transitionId;
    this.handoffOutstanding = true;
    this.takeSettling = true;
    try {
      await this.host.setIgnoreCursorEvents(false);
      const report: TakeReport = { ...(await this.host.takeForeground()) };
      this.lastHandoff = report;
      const [settled, elapsed] = await this.settle(() =>
        this.host.hasForeground(),
      );
      if (this.transitionId === transition) this.takeSettling = false;
      this.focusTiming.lastTakeMs = elapsed;
      this.focusTiming.lastTakeSettled = settled;
      if (settled) report.overlayFocused = true;
      if (report.overlayFocused !== true)
        this.focusTelemetry.foreground_take_failed += 1;
      const error = reportError(report);
      if (error !== "" || report.overlayFocused !== true) {
        this.noteError(takeFailedText(error || TAKE_FAILED_DEFAULT));
        await this.goPassive("error");
        return;
      }
      // A later transition (a give-back, a watchdog tick) has the last word.
      if (this.transitionId !== transition) return;
      this.handoffOutstanding = false;
      this.interactive = true;
      this.interactiveGeneration = transition;
      this.interactiveEdge = this.inputEdgeSeq;
      await this.publish();
    } catch (e) {
      this.fail("interact", e);
      await this.goPassive("error");
    }
  }

  private async goPassive(reason: string): Promise<void> {
    this.transitionId += 1;
    const transition = this.transitionId;
    this.handoffOutstanding = true;
    this.takeSettling = false;
    try {
      await this.host.setIgnoreCursorEvents(true);
    } catch (e) {
      this.fail("passive", e);
    }
    try {
      const report: RestoreReport = {
        ...(await this.host.restoreForeground(reason)),
      };
      this.lastRestore = report;
      const [settled, elapsed] = await this.settle(() =>
        this.host.previousHasForeground(),
      );
      this.focusTiming.lastRestoreMs = elapsed;
      this.focusTiming.lastRestoreSettled = settled;
      if (!settled) report.foregroundRestored = false;
      if (
        report.foregroundRestored === false &&
        report.nothingOutstanding !== true
      )
        this.focusTelemetry.foreground_restoration_failed += 1;
    } catch (e) {
      this.focusTelemetry.foreground_restoration_failed += 1;
      this.fail("restoreForeground", e);
    }
    if (this.transitionId === transition) {
      this.handoffOutstanding = false;
      this.interactive = false;
    }
    if (this.visibleBeforeInteraction === false) {
      try {
        await this.host.hide();
      } catch (e) {
        this.fail("restoreVisibility", e);
      }
    }
    this.visibleBeforeInteraction = null;
    await this.publish();
  }

  private async tick(): Promise<void> {
    if (!this.running) return;
    try {
      if (!this.interactive && !this.takeSettling) {
        await this.host.setIgnoreCursorEvents(true);
        const outstanding = this.handoffOutstanding;
        let focused = false;
        try {
          focused = await this.host.hasForeground();
        } catch {
          focused = false;
        }
        if (outstanding) this.focusTelemetry.handoff_pending_at_sample += 1;
        else if (focused)
          this.focusTelemetry.overlay_actually_focused_while_passive += 1;
        if (outstanding || focused) await this.exitInteraction("watchdog");
      } else if (this.takeSettling) {
        // A take still settling is left alone: sending the window back here
        // would cancel the very take the user asked for.
        this.focusTelemetry.handoff_pending_at_sample += 1;
      }
      if (this.dismissed) return;
      await this.host.setAlwaysOnTop(true);
      const [monitors, rect] = await Promise.all([
        this.host.monitors(),
        this.host.outerRect(),
      ]);
      if (monitors.length > 0 && !monitors.some((m) => insideMonitor(m, rect)))
        await this.place();
      if (!(await this.host.isVisible())) await this.host.show();
    } catch (e) {
      this.fail("watchdog", e);
    }
  }

  /** Runs one watchdog tick now (the settings panel's and the tests' way in). */
  watchdogTick(): Promise<void> {
    return this.tick();
  }

  async dismiss(source = "app"): Promise<void> {
    if (this.dismissed) return;
    if (this.router.disarm()) this.onCaptureCancelled();
    await this.finishLayoutEdit("cancel").catch(() => {});
    await this.exitInteraction("app-button").catch(() => {});
    this.dismissed = true;
    this.onDismissedChanged(true);
    this.lastSource = "";
    this.hotkeyConsumedByReveal = false;
    await this.host.setIgnoreCursorEvents(true).catch(() => {});
    await this.host.restoreForeground(`dismiss:${source}`).catch(() => {});
    await this.host.hide().catch(() => {});
    await this.publish();
  }

  async reveal(source = "app"): Promise<void> {
    if (!this.running || !this.settings.enabled || !this.dismissed) return;
    this.dismissed = false;
    this.onDismissedChanged(false);
    try {
      await this.place();
      await this.host.setAlwaysOnTop(true);
      await this.goPassive("keyup");
      await this.host.show();
      await this.publish();
    } catch (e) {
      this.fail(`reveal:${source}`, e);
      this.dismissed = true;
      this.onDismissedChanged(true);
      await this.host.setIgnoreCursorEvents(true).catch(() => {});
      await this.host.hide().catch(() => {});
    }
  }

  // ---- layout editing and Escape -------------------------------------

  async enterLayoutEdit(): Promise<void> {
    if (!this.running || this.layoutEdit) return;
    this.layoutEdit = true;
    this.lastSource = "app-button";
    let visible: boolean;
    try {
      visible = await this.host.isVisible();
    } catch {
      visible = true;
    }
    if (!visible) await this.host.show();
    await this.publish();
    await this.interact();
    if (!this.interactive) {
      this.layoutEdit = false;
      await this.publish();
    }
  }

  async finishLayoutEdit(action: "done" | "cancel"): Promise<void> {
    if (!this.layoutEdit) return;
    this.layoutEdit = false;
    try {
      if (action === "done") await this.rememberPlacement();
      else await this.place();
    } catch (e) {
      this.fail("layoutEdit", e);
    }
    await this.exitInteraction("app-button");
  }

  async escapeRecover(): Promise<void> {
    if (this.router.disarm()) {
      this.onCaptureCancelled();
      this.onChange();
    } else if (this.layoutEdit) await this.finishLayoutEdit("cancel");
    else await this.exitInteraction("escape");
  }

  // ---- bindings and raw input ----------------------------------------

  armCapture(target: BindingTarget): void {
    this.router.arm(target);
    this.onChange();
  }

  cancelCapture(): void {
    if (this.router.disarm()) this.onCaptureCancelled();
    this.onChange();
  }

  setCapturing(flag: boolean): void {
    this.capturing = flag;
  }

  acknowledgeDroppedBindings(): void {
    this.dropped = [];
    this.onChange();
  }

  clearBinding(target: BindingTarget): boolean {
    return this.commit({
      ...this.settings,
      bindings: { ...this.settings.bindings, [target]: null },
    });
  }

  private applyCaptured(target: BindingTarget, control: ControlBinding): void {
    const bindings = { ...this.settings.bindings, [target]: control };
    const other: BindingTarget =
      target === "quickAction" ? "pointerMenu" : "quickAction";
    const o = bindings[other];
    if (o && o.device === control.device && o.code === control.code)
      bindings[other] = null;
    let activation = [...this.settings.activation];
    if (target === "pointerMenu") {
      const source: ActivationSource =
        control.device === "mouse"
          ? "mouse-side-button"
          : this.settings.holdToInteract
            ? "keyboard-hold"
            : "keyboard-toggle";
      if (!activation.includes(source)) activation = [...activation, source];
    }
    this.commit({ ...this.settings, bindings, activation });
  }

  /** Saves first; a refused save changes nothing. */
  private commit(next: OverlaySettings): boolean {
    const normalized = normalizeOverlaySettings(next).settings;
    if (!saveOverlaySettings(this.storage, normalized)) {
      this.lastError = SAVE_BINDING_FAILED;
      this.onChange();
      return false;
    }
    this.settings = normalized;
    this.router.setBindings(normalized.bindings);
    this.onBindingsChanged();
    this.onChange();
    return true;
  }

  attachRawInput(): Promise<void> {
    const run = this.attaching.then(async () => {
      this.rawListener?.();
      this.rawListener = null;
      try {
        this.rawInput = await this.host.startRawInput();
        this.rawListener = this.host.listenRawInput((e) => {
          void this.onRawInput(e).catch((err) => this.fail("rawInput", err));
        });
      } catch (e) {
        this.fail("rawInput", e);
      }
      this.onChange();
    });
    this.attaching = run;
    return run;
  }

  detachRawInput(): Promise<void> {
    const run = this.attaching.then(() => {
      this.rawListener?.();
      this.rawListener = null;
      this.router.reset();
    });
    this.attaching = run;
    return run;
  }

  async reinitRawInput(): Promise<void> {
    try {
      this.rawInput = await this.host.reinitRawInput();
      this.router.reset();
    } catch (e) {
      this.rawInput = null;
      this.fail("rawInputReinit", e);
    }
    this.onChange();
  }

  async refreshRawInputStatus(): Promise<void> {
    try {
      this.rawInput = await this.host.rawInputStatus();
    } catch {
      this.rawInput = null;
    }
    this.onChange();
  }

  async onRawInput(e: RawInputEvent): Promise<void> {
    if (!e.repeat) this.inputEdgeSeq += 1;
    const edge = this.inputEdgeSeq;
    const answer = this.router.route(e);
    switch (answer.kind) {
      case "captured":
        this.applyCaptured(answer.target, answer.control);
        return;
      case "capture-refused":
        this.lastError = answer.text;
        this.onChange();
        return;
      case "capture-cancelled":
        this.onCaptureCancelled();
        this.onChange();
        return;
      case "escape":
        return this.escapeRecover();
      case "quick-action":
        this.onQuickAction();
        return;
      case "pointer": {
        const binding = this.settings.bindings.pointerMenu;
        if (!binding) return;
        const source: ActivationSource =
          binding.device === "mouse"
            ? "mouse-side-button"
            : this.settings.holdToInteract
              ? "keyboard-hold"
              : "keyboard-toggle";
        if (this.settings.holdToInteract) {
          if (answer.pressed) await this.enterInteraction(source);
          else await this.exitInteraction(source);
        } else if (answer.pressed) await this.pressInteraction(source);
        return;
      }
      case "ignored":
        return this.maybePassThrough(e, edge);
    }
  }

  /** A click on another program's window while interactive gives the pointer back. */
  private async maybePassThrough(
    e: RawInputEvent,
    edge: number,
  ): Promise<void> {
    if (
      !this.running ||
      !this.interactive ||
      e.device !== "mouse" ||
      !e.pressed ||
      e.repeat ||
      this.interactiveGeneration !== this.transitionId ||
      edge <= this.interactiveEdge
    )
      return;
    let snap;
    try {
      snap = await this.host.foregroundSnapshot();
    } catch {
      return;
    }
    if (snap.cursorTarget.relation !== "foreign") return;
    const [confirmed] = await this.settle(() =>
      this.host.previousHasForeground(),
    );
    if (confirmed) await this.goPassive("passthrough");
  }

  // ---- what the overlay shows ----------------------------------------

  setQuickAction(label: string, blocked: QuickBlocked): void {
    if (label === this.quickLabel && blocked === this.quickBlocked) return;
    this.quickLabel = label;
    this.quickBlocked = blocked;
    void this.publish();
  }

  beginQuickAction(attempt: NewAttempt): QuickActionAttempt {
    const begun = this.feedback.begin(attempt);
    void this.publish();
    return begun;
  }

  resolveQuickAction(
    ticket: string,
    result: { state: AttemptState; message?: string },
  ): void {
    if (this.feedback.resolve(ticket, result) === "applied")
      void this.publish();
  }

  setRadar(radar: unknown, now: number): void {
    this.radar = radar;
    if (!this.running || this.profile.mode !== "radar") return;
    if (now - this.lastRadarPublish < RADAR_SPACING_MS) return;
    this.lastRadarPublish = now;
    void this.publish();
  }

  setAppearance(appearance: unknown): void {
    this.appearance = appearance;
    if (this.running) void this.publish();
  }

  setSnapshotRefused(flag: boolean): void {
    if (flag === this.snapshotRefused) return;
    this.snapshotRefused = flag;
    if (this.running) void this.publish();
  }

  setStreamerMode(flag: boolean): void {
    if (flag === this.streamerMode) return;
    this.streamerMode = flag;
    if (this.running) void this.publish();
  }

  state(): OverlayState {
    const profile = this.profile;
    return {
      mode: profile.mode,
      scale: profile.scale,
      opacity: profile.opacity,
      streamerMode: this.streamerMode,
      interactive: this.interactive,
      layoutEdit: this.layoutEdit,
      quickAction: {
        label: this.quickLabel,
        blocked: this.quickBlocked,
        attempt: this.feedback.visible(),
      },
      radar: profile.mode === "radar" ? this.radar : null,
      appearance: this.appearance,
      snapshotRefused: this.snapshotRefused,
    };
  }

  async publish(): Promise<void> {
    const state = this.state();
    this.published = JSON.stringify(state);
    try {
      await this.host.publish(state);
    } catch (e) {
      this.fail("publish", e);
    }
    this.onChange();
  }

  /**
   * The overlay's page has loaded and listens (it loads late, and may load
   * again): it gets the state and, while the overlay runs, the pairing that
   * were sent before.
   */
  async pageReady(): Promise<void> {
    if (this.published) await this.publish();
    if (this.running && this.pairing) await this.sendPairing(this.pairing);
  }

  /** The last state sent to the overlay page, as JSON. */
  get lastPublished(): string {
    return this.published;
  }

  async sendPairing(pairing: OverlayPairing): Promise<void> {
    this.pairing = pairing;
    try {
      await this.host.pair(pairing);
    } catch (e) {
      this.fail("pair", e);
    }
  }

  // ---- diagnostics ---------------------------------------------------

  diagnostics(): OverlayDiagnostics {
    const h = this.lastHandoff;
    return {
      schemaVersion: 1,
      sampledAt: new Date(this.clock.now()).toISOString(),
      buildId: BUILD_ID,
      state: {
        running: this.running,
        interactive: this.interactive,
        capturing: this.capturing,
        captureTarget: this.router.armed,
        rawInputAttached: this.rawListener !== null,
        streamerMode: this.streamerMode,
        monitorName: this.monitorName,
        lastSource: this.lastSource,
        lastError: this.lastError,
      },
      focusTelemetry: { ...this.focusTelemetry },
      focusTiming: { ...this.focusTiming },
      lastHandoff: h
        ? {
            previousProcess: h.previousProcess ?? "",
            previousWindowPresent:
              typeof h.previousWindow === "string" && h.previousWindow !== "",
            focusableSet: h.focusableSet === true,
            clipReleased: h.clipReleased === true,
            foregroundTaken: h.foregroundTaken === true,
            overlayFocused: h.overlayFocused === true,
            cursorVisible: h.cursorVisible === true,
            error: reportError(h) || null,
            ...(h.hitRegionAfter !== undefined
              ? { hitRegionAfter: h.hitRegionAfter }
              : {}),
          }
        : null,
      lastRestore: this.lastRestore ? { ...this.lastRestore } : null,
      rawInput: this.rawInput ? { ...this.rawInput } : null,
    };
  }

  async sampleDiagnostics(): Promise<OverlayDiagnostics> {
    await this.refreshRawInputStatus();
    return this.diagnostics();
  }

  dispose(): void {
    if (this.watchdog !== null) this.clock.clearInterval(this.watchdog);
    this.watchdog = null;
  }
}
