import { type FormatLocale, type MessageValues, formatMessage } from "./format";
import { parseTimestamp } from "../time";
import { Signal } from "../store";

export type Catalogue = Readonly<Record<string, string>>;

export interface TranslatorEnv {
  /** The system's preferred languages, best first. */
  systemLanguages(): readonly string[];
  /** Milliseconds since 1970, for relative times and countdowns. */
  now(): number;
  /** Told the new locale and writing direction (the page sets lang and dir). */
  applyDocument?(locale: string, dir: "ltr" | "rtl"): void;
  /** Every language there are texts in, loaded or not (default: the given catalogues'). */
  languages?: readonly string[];
  /** Fetches a language's texts the first time it is asked for. */
  loadCatalogue?(locale: string): Promise<Catalogue | undefined>;
}

const RTL = new Set(["ar", "he", "fa", "ur"]);
const primary = (tag: string): string => tag.toLowerCase().split("-")[0] ?? "";

/** Picks the catalogue for a locale setting ("system" or empty means the system languages). */
export function resolveLocale(
  setting: string,
  available: readonly string[],
  systemLanguages: readonly string[],
): string {
  const candidates =
    setting === "system" || setting === "" ? systemLanguages : [setting];
  for (const candidate of candidates) {
    if (available.includes(candidate)) return candidate;
    const p = primary(candidate);
    if (available.includes(p)) return p;
  }
  return "en";
}

export const directionOf = (locale: string): "ltr" | "rtl" =>
  RTL.has(primary(locale)) ? "rtl" : "ltr";

export interface Formatters {
  number(value: number, options?: Intl.NumberFormatOptions): string;
  percent(value: number): string;
  dateTime(text: string, options?: Intl.DateTimeFormatOptions): string;
  relative(text: string, now?: number): string;
  countdown(target: string, now?: number): string;
}

const UNITS: [Intl.RelativeTimeFormatUnit, number][] = [
  ["day", 86400],
  ["hour", 3600],
  ["minute", 60],
  ["second", 1],
];

export class Translator {
  locale = "en";
  readonly missing = new Set<string>();
  readonly untranslated = new Set<string>();
  private readonly changes = new Signal();
  private readonly pluralRules = new Map<string, Intl.PluralRules>();
  /**
   * Formatters by kind, locale and options: making one costs the engine far
   * more than formatting with it, and a list draws the same few hundreds of
   * times.
   */
  private readonly formatters = new Map<string, unknown>();
  private readonly catalogues: Record<string, Catalogue>;
  private readonly loading = new Map<string, Promise<void>>();
  /** Languages whose texts could not be loaded: never picked again. */
  private readonly unloadable = new Set<string>();
  private wanted: string | null = null;
  readonly fmt: Formatters;

  constructor(
    catalogues: Readonly<Record<string, Catalogue>>,
    private readonly env: TranslatorEnv,
  ) {
    this.catalogues = { ...catalogues };
    this.fmt = {
      number: (v, o) => this.number(v, o),
      percent: (v) =>
        this.number(v / 100, { style: "percent", maximumFractionDigits: 0 }),
      dateTime: (text, o) => this.dateTime(text, o),
      relative: (text, now) => this.relative(text, now),
      countdown: (target, now) => this.countdown(target, now),
    };
  }

  t = (key: string, values?: MessageValues): string => {
    let text = this.catalogues[this.locale]?.[key];
    if (text === undefined) {
      text = this.catalogues.en?.[key];
      if (text === undefined) {
        this.missing.add(key);
        return key;
      }
      if (this.locale !== "en") this.untranslated.add(key);
    }
    if (values) return formatMessage(text, values, this.formatLocale());
    return text.includes("{")
      ? formatMessage(text, {}, this.formatLocale())
      : text;
  };

  /**
   * Shows the language a setting picks. A language whose texts are not
   * loaded yet keeps the current one until they are, so no screen shows a
   * mix of the two; the last setting asked for wins.
   */
  setLocale(setting: string): void {
    this.wanted = setting;
    const next = this.resolve(setting);
    if (!this.catalogues[next]) {
      if (this.unloadable.has(next)) return;
      void this.load(next).then(() => {
        if (this.wanted === setting) this.setLocale(setting);
      });
      return;
    }
    if (next === this.locale) return;
    this.locale = next;
    this.env.applyDocument?.(next, directionOf(next));
    this.changes.emit();
  }

  /** Starts loading the texts a setting would pick, without showing them. */
  preload(setting: string): Promise<void> {
    const next = this.resolve(setting);
    return this.catalogues[next] ? Promise.resolve() : this.load(next);
  }

  private resolve(setting: string): string {
    const available = (
      this.env.languages ?? Object.keys(this.catalogues)
    ).filter((l) => !this.unloadable.has(l));
    return resolveLocale(setting, available, this.env.systemLanguages());
  }

  private load(locale: string): Promise<void> {
    let pending = this.loading.get(locale);
    if (!pending) {
      const fetch =
        this.env.loadCatalogue?.(locale) ?? Promise.resolve(undefined);
      pending = fetch
        .catch(() => undefined)
        .then((catalogue) => {
          if (catalogue) this.catalogues[locale] = catalogue;
          else this.unloadable.add(locale);
        });
      this.loading.set(locale, pending);
    }
    return pending;
  }

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  private formatLocale(): FormatLocale {
    return {
      pluralCategory: (n) => this.rules().select(n),
      formatNumber: (n) => this.number(n),
    };
  }

  private rules(): Intl.PluralRules {
    let rules = this.pluralRules.get(this.locale);
    if (!rules) {
      const known =
        Intl.PluralRules.supportedLocalesOf([this.locale]).length > 0;
      rules = new Intl.PluralRules(known ? this.locale : "en");
      this.pluralRules.set(this.locale, rules);
    }
    return rules;
  }

  /** The formatter of that kind for the current locale and `options`. */
  private formatter<F>(
    kind: string,
    options: object | undefined,
    make: (locale: string) => F,
  ): F {
    const key = `${kind}\u0000${this.locale}\u0000${options === undefined ? "" : JSON.stringify(options)}`;
    let made = this.formatters.get(key) as F | undefined;
    if (made === undefined) {
      made = make(this.locale);
      this.formatters.set(key, made);
    }
    return made;
  }

  private number(value: number, options?: Intl.NumberFormatOptions): string {
    const v = Object.is(value, -0) ? 0 : value;
    try {
      return this.formatter(
        "number",
        options,
        (locale) => new Intl.NumberFormat(locale, options),
      ).format(v);
    } catch {
      return String(v);
    }
  }

  private dateTime(text: string, options?: Intl.DateTimeFormatOptions): string {
    const ms = parseTimestamp(text);
    if (ms === null) return "";
    try {
      // The zone is read as the formatter is made: a move to another one
      // makes another.
      return this.formatter(
        `dateTime ${new Date(ms).getTimezoneOffset()}`,
        options,
        (locale) =>
          new Intl.DateTimeFormat(
            locale,
            options ?? { dateStyle: "medium", timeStyle: "short" },
          ),
      ).format(ms);
    } catch {
      return new Date(ms).toISOString();
    }
  }

  private relative(text: string, now = this.env.now()): string {
    const ms = parseTimestamp(text);
    if (ms === null) return "";
    const seconds = Math.round((ms - now) / 1000);
    const [unit, size] =
      UNITS.find(([, s]) => s <= Math.abs(seconds)) ?? UNITS[3]!;
    try {
      return this.formatter(
        "relative",
        undefined,
        (locale) => new Intl.RelativeTimeFormat(locale, { numeric: "auto" }),
      ).format(Math.round(seconds / size), unit);
    } catch {
      return `${seconds}s`;
    }
  }

  private countdown(target: string, now = this.env.now()): string {
    const ms = parseTimestamp(target);
    if (ms === null) return "—";
    const left = Math.max(0, Math.floor((ms - now) / 1000));
    const h = Math.floor(left / 3600);
    const m = Math.floor((left % 3600) / 60);
    if (h > 0)
      return this.t("time.hm", { h: this.number(h), m: this.number(m) });
    if (m > 0) return this.t("time.m", { m: this.number(m) });
    return this.t("time.s", { s: this.number(left) });
  }
}
