/**
 * One registry of tactical actions, filled by providers. Later providers
 * may replace an action only when they say so; a clash they did not declare
 * is dropped with a warning, and so is a default hotkey that an earlier
 * action on the same kinds already holds.
 */
import { actionRefusal } from "../authority";
import type { ActionContext, TacticalAction } from "./types";

export interface ProviderOptions {
  /** The action ids this provider may replace. */
  overrides?: Iterable<string>;
}

interface Registration {
  key: string;
  provider: () => TacticalAction[];
  overrides: ReadonlySet<string>;
  order: number;
}

const MODIFIERS = ["ctrl", "shift", "alt", "meta"];

/** A hotkey in one spelling: lower case, modifiers first (alphabetical), then the keys. */
export function normaliseHotkey(hotkey: string): string {
  const parts = hotkey
    .toLowerCase()
    .split("+")
    .map((p) => p.trim())
    .filter(Boolean);
  const mods = parts.filter((p) => MODIFIERS.includes(p)).sort();
  const keys = parts.filter((p) => !MODIFIERS.includes(p)).sort();
  return [...mods, ...keys].join("+");
}

const quote = (s: string) => `"${s}"`;

export class ActionRegistry {
  private registrations: Registration[] = [];
  private counter = 0;
  private cache: TacticalAction[] | null = null;
  /** What resolving last complained about, in the order found. */
  warnings: string[] = [];

  /** Adds or replaces a provider; the resolved list is built again on next use. */
  register(
    key: string,
    provider: () => TacticalAction[],
    options: ProviderOptions = {},
  ): void {
    const registration = {
      key,
      provider,
      overrides: new Set(options.overrides ?? []),
      order: this.counter++,
    };
    const at = this.registrations.findIndex((r) => r.key === key);
    if (at >= 0) this.registrations[at] = registration;
    else this.registrations.push(registration);
    this.cache = null;
  }

  actions(): TacticalAction[] {
    if (!this.cache) this.cache = this.resolve();
    return this.cache;
  }

  private resolve(): TacticalAction[] {
    const warnings: string[] = [];
    type Entry = {
      action: TacticalAction;
      key: string;
      order: number;
      overriding: boolean;
    };
    const byId = new Map<string, Entry[]>();
    for (const r of [...this.registrations].sort((a, b) => a.order - b.order))
      for (const action of r.provider()) {
        const list = byId.get(action.id) ?? [];
        list.push({
          action,
          key: r.key,
          order: r.order,
          overriding: r.overrides.has(action.id),
        });
        byId.set(action.id, list);
      }
    const winners: Entry[] = [];
    for (const [id, entries] of byId) {
      const overriding = entries.filter((e) => e.overriding);
      const winner = overriding.at(-1) ?? entries[0]!;
      const first = entries.find((e) => !e.overriding) ?? winner;
      for (const e of entries) {
        if (e === winner || e.overriding) continue;
        if (e !== first || winner === first)
          warnings.push(
            `duplicate action id ${quote(id)} from provider ${quote(e.key)} dropped (no override declared; owned by ${quote(entries[0]!.key)})`,
          );
      }
      if (winner.overriding && entries.some((e) => !e.overriding))
        warnings.push(
          `action ${quote(id)} overridden by provider ${quote(winner.key)}`,
        );
      winners.push(winner);
    }
    winners.sort(
      (a, b) =>
        a.order - b.order ||
        (a.action.id < b.action.id ? -1 : a.action.id > b.action.id ? 1 : 0),
    );
    const held: { hotkey: string; action: TacticalAction }[] = [];
    const result = winners.map(({ action }) => {
      if (!action.defaultHotkey) return action;
      const hotkey = normaliseHotkey(action.defaultHotkey);
      const other = held.find(
        (h) =>
          h.hotkey === hotkey &&
          h.action.objectKinds.some((k) => action.objectKinds.includes(k)),
      );
      if (other) {
        warnings.push(
          `hotkey ${quote(hotkey)} on ${quote(action.id)} suppressed (bound first by ${quote(other.action.id)})`,
        );
        return { ...action, defaultHotkey: undefined };
      }
      held.push({ hotkey, action });
      return { ...action, defaultHotkey: hotkey };
    });
    this.warnings = warnings;
    return result.sort(
      (a, b) => a.order - b.order || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
    );
  }

  /** The actions for the context's targets, each enabled or with the reason it is not. */
  applicable(ctx: ActionContext): ApplicableAction[] {
    return applicableActions(this.actions(), ctx);
  }
}

export interface ApplicableAction {
  action: TacticalAction;
  enabled: boolean;
  disabledReason: string;
}

export const capabilitiesOf = (action: TacticalAction): string[] =>
  action.capability === undefined
    ? []
    : typeof action.capability === "string"
      ? [action.capability]
      : [...action.capability];

/** The id an authority check looks at: a waypoint counts as its route, the board as nothing. */
const checkedId = (t: ActionContext["targets"][number]) =>
  t.kind === "canvas"
    ? null
    : t.kind === "waypoint"
      ? (t.routeId ?? null)
      : t.id;

export function applicableActions(
  actions: readonly TacticalAction[],
  ctx: ActionContext,
): ApplicableAction[] {
  const { targets } = ctx;
  if (targets.length === 0) return [];
  const out: ApplicableAction[] = [];
  for (const action of actions) {
    if (targets.length > 1 && action.targeting !== "multi") continue;
    if (!targets.every((t) => action.objectKinds.includes(t.kind))) continue;
    if (!action.isVisible(ctx)) continue;
    if (!action.isEnabled(ctx)) {
      out.push({
        action,
        enabled: false,
        disabledReason: action.disabledReason(ctx),
      });
      continue;
    }
    const refusal = actionRefusal(
      ctx.authority,
      ctx.snapshot,
      targets.map(checkedId),
      capabilitiesOf(action),
    );
    out.push({
      action,
      enabled: refusal === null,
      disabledReason: refusal ?? "",
    });
  }
  return out;
}
