/**
 * The palette's action providers. A feature registers a provider once with a
 * key; each action it returns has an id "key:rest". The palette asks every
 * provider on each opening and keystroke, so `provide` should be cheap.
 */

export type Translate = (
  key: string,
  values?: Record<string, unknown>,
) => string;

/**
 * The catalogue's word for a state the server sent ("presence" + "away" →
 * "away"); a state the catalogue does not know is shown as it was sent.
 */
export function wordOf(t: Translate, prefix: string, value: string): string {
  const key = `${prefix}.${value}`;
  const word = t(key);
  return word === "" || word === key ? value : word;
}

/**
 * What providers see. The root fills the common fields; features read their
 * own state from `extra` (keyed by their provider key) or from closures.
 */
export interface PaletteContext {
  section: string;
  online: boolean;
  capabilities: readonly string[];
  t: Translate;
  extra?: Record<string, unknown>;
}

export interface PaletteAction {
  id: string;
  group: string;
  label: string;
  hint?: string;
  keywords?: string[];
  capability?: string;
  /** Asks for a second Enter before running. */
  consequential?: boolean;
  /** Shown while waiting for the confirmation. */
  preview?: string;
  isAvailable?: (ctx: PaletteContext) => boolean;
  run: (ctx: PaletteContext) => void | Promise<void>;
}

export interface ActionProvider {
  key: string;
  provide: (ctx: PaletteContext) => PaletteAction[];
}

/** Known providers ask in this order, whenever they register; any others follow. */
const ORDER = ["tactical", "nav", "channel", "dock", "ops", "mode"];
const KEY = /^[a-z][a-z0-9-]*$/;
let providers: ActionProvider[] = [];

const rank = (key: string) => {
  const i = ORDER.indexOf(key);
  return i < 0 ? ORDER.length : i;
};

/** Adds a provider; the returned function takes it away again. */
export function registerProvider(provider: ActionProvider): () => void {
  if (!KEY.test(provider.key))
    throw new Error(`invalid action provider key: ${provider.key}`);
  providers = [...providers, provider].sort(
    (a, b) => rank(a.key) - rank(b.key),
  );
  return () => {
    providers = providers.filter((p) => p !== provider);
  };
}

const holds = (ctx: PaletteContext, capability: string | undefined) =>
  !capability ||
  ctx.capabilities.includes(capability) ||
  ctx.capabilities.includes("administrator");

/** Every available action of every provider, in provider order. */
export function collectActions(
  ctx: PaletteContext,
  list: readonly ActionProvider[] = providers,
): PaletteAction[] {
  const out: PaletteAction[] = [];
  const seen = new Set<string>();
  for (const p of list) {
    let actions: PaletteAction[];
    try {
      actions = p.provide(ctx);
    } catch {
      continue;
    }
    for (const a of actions) {
      if (!a.id.startsWith(`${p.key}:`) || seen.has(a.id)) continue;
      if (!holds(ctx, a.capability)) continue;
      try {
        if (a.isAvailable && !a.isAvailable(ctx)) continue;
      } catch {
        continue;
      }
      seen.add(a.id);
      out.push(a);
    }
  }
  return out;
}

export const queryWords = (query: string): string[] =>
  query.toLowerCase().split(/\s+/).filter(Boolean);

/** Whether the letters of `word` occur in `text` in order. */
export function isSubsequence(word: string, text: string): boolean {
  let i = 0;
  for (const ch of text) if (ch === word[i] && ++i === word.length) return true;
  return word.length === 0;
}

/** How well an action matches the query words; 0 when a word matches nothing. */
export function scoreAction(action: PaletteAction, words: string[]): number {
  if (words.length === 0) return 1;
  const rest = action.id.split(":").slice(1).join(" ");
  const hay = [action.label, (action.keywords ?? []).join(" "), rest]
    .join(" ")
    .toLowerCase();
  let score = 0;
  for (const w of words) {
    const at = hay.indexOf(w);
    if (hay.startsWith(w) || hay.includes(` ${w}`)) score += 10;
    else if (at >= 0) score += 5;
    else if (isSubsequence(w, hay)) score += 1;
    else return 0;
  }
  return score;
}

export const RECENT_KEY = "corvalen.actions.recent.v1";
