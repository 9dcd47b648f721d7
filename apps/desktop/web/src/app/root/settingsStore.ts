import {
  defaultPageSettings,
  normalizePageSettings,
} from "../../base/settings/normalize";
import type { Settings } from "../../base/settings/record";
import { type HostBridge, failureText } from "../../platform/host/bridge";
import { FeatureStore } from "./featureStore";

export interface LoadReport {
  corruptBackup: string | null;
  migrated: boolean;
  restoredLastGood: boolean;
  readError: string | null;
}

export interface SettingsState {
  settings: Settings;
  settingsLoaded: boolean;
  loadReport: LoadReport | null;
  settingsError: string | null;
  zoomError: string | null;
}

/** What a settings change does to the page: locale, look, sounds and zoom. */
export interface SettingsEffects {
  apply(settings: Settings): void;
}

/** The settings record in force, its loading and saving, and what it does to the page. */
export class SettingsStore extends FeatureStore<SettingsState> {
  private saveGeneration = 0;

  constructor(
    private readonly deps: { host: HostBridge; effects: SettingsEffects },
  ) {
    super({
      settings: defaultPageSettings(),
      settingsLoaded: false,
      loadReport: null,
      settingsError: null,
      zoomError: null,
    });
    deps.effects.apply(this.state.settings);
  }

  /** The latest record. */
  get settings(): Settings {
    return this.state.settings;
  }

  protected override changed(
    before: SettingsState,
    patch: Partial<SettingsState>,
  ): void {
    if (patch.settings && patch.settings !== before.settings)
      this.apply(patch.settings);
  }

  async load(): Promise<void> {
    try {
      const report = await this.deps.host.invoke("get_settings_report");
      const kept = this.state.loadReport;
      const keepOld =
        kept !== null &&
        (kept.corruptBackup !== null || kept.readError !== null);
      this.set({
        settings: normalizePageSettings(report.settings),
        settingsLoaded: true,
        loadReport: keepOld
          ? kept
          : {
              corruptBackup: report.corruptBackup ?? null,
              migrated: report.migrated === true,
              restoredLastGood: report.restoredLastGood === true,
              readError: report.readError ?? null,
            },
      });
    } catch {
      try {
        this.set({
          settings: normalizePageSettings(
            await this.deps.host.invoke("get_settings"),
          ),
          settingsLoaded: true,
        });
      } catch {
        this.set({ settingsLoaded: true });
      }
    }
  }

  /**
   * Saves a whole record: it is in force at once, and put back to the previous
   * one if the host refuses it. Settles with null once the host has stored
   * it, else with the reason it refused.
   */
  async save(next: unknown): Promise<string | null> {
    const previous = this.state.settings;
    const record = normalizePageSettings(next);
    const generation = ++this.saveGeneration;
    this.set({ settings: record, settingsError: null });
    if (!this.deps.host.isDesktop) return null;
    try {
      const stored = normalizePageSettings(
        await this.deps.host.invoke("update_settings", { settings: record }),
      );
      if (generation === this.saveGeneration) this.set({ settings: stored });
      return null;
    } catch (error) {
      const reason = failureText(error);
      if (generation === this.saveGeneration)
        this.set({ settings: previous, settingsError: reason });
      return reason;
    }
  }

  /** Changes one part of the latest record, never a stale copy. */
  update(
    change: (current: Settings) => Partial<Settings>,
  ): Promise<string | null> {
    const current = this.state.settings;
    return this.save({ ...current, ...change(current) });
  }

  private apply(settings: Settings): void {
    this.deps.effects.apply(settings);
    if (!this.deps.host.isDesktop) return;
    this.deps.host.setZoom(settings.uiScale / 100).then(
      () => this.state.zoomError !== null && this.set({ zoomError: null }),
      (error) => this.set({ zoomError: failureText(error) }),
    );
  }
}
