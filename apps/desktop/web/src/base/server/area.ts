/**
 * How a feature contributes an area of the community connection: a name, the
 * maker of its store, and the session's work for it beyond what the store
 * follows itself. The connection makes the areas of its list in order; views
 * ask the connection for an area by its definition, which carries the
 * area's type.
 */
import type { Area, OpenPhase, SessionCore } from "./core";
import type { EventHandlers, RequestHooks } from "./domain";

/** What an area's maker is given. */
export interface AreaContext<Deps = unknown> {
  readonly core: SessionCore;
  /** Hooks whose changes tell the whole connection and the shell. */
  readonly hooks: RequestHooks;
  /**
   * Hooks whose changes tell only the area's own subscribers: for areas
   * that change many times a second, or that the shell follows itself.
   */
  readonly quiet: RequestHooks;
  /** What the connection was built with. */
  readonly deps: Deps;
  /** An area made before this one. */
  area<T>(definition: AreaDefinition<string, T>): T;
  /** Routes the session's events and phases to a store, after those added before it. */
  add<A extends Area>(store: A): A;
}

export interface AreaDefinition<N extends string, T> {
  readonly name: N;
  /** Makes the area's store; the maker adds what the session routes to it. */
  create(context: AreaContext): T;
  /** Pushed events the area follows beyond those of its store. */
  events?(area: T, context: AreaContext): EventHandlers;
  /** The area's part of a fresh session's first work, beyond its store's. */
  open?(area: T, phase: OpenPhase, context: AreaContext): void;
  /** Sign-out or disconnect, beyond its store's. */
  reset?(area: T): void;
  /** The connection is replaced. */
  dispose?(area: T): void;
}

export const defineArea = <const N extends string, T>(
  definition: AreaDefinition<N, T>,
): AreaDefinition<N, T> => definition;

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- any area's type
export type AnyAreaDefinition = AreaDefinition<string, any>;

/** The areas of a list under their names, each with its own type. */
export type AreaFields<L extends readonly AnyAreaDefinition[]> = {
  readonly [D in L[number] as D["name"]]: D extends AreaDefinition<
    string,
    infer T
  >
    ? T
    : never;
};

/** The areas of one connection, made from a list in its order. */
export class AreaSet {
  private readonly made = new Map<AnyAreaDefinition, unknown>();
  private readonly list: readonly AnyAreaDefinition[];

  constructor(
    list: readonly AnyAreaDefinition[],
    core: SessionCore,
    quiet: RequestHooks,
    deps: unknown,
  ) {
    this.list = list;
    const context: AreaContext = {
      core,
      hooks: core.hooks,
      quiet,
      deps,
      area: (definition) => this.get(definition),
      add: (store) => core.add(store),
    };
    const names = new Set<string>();
    for (const definition of list) {
      if (names.has(definition.name))
        throw new Error(`two areas named ${definition.name}`);
      names.add(definition.name);
      const area: unknown = definition.create(context);
      this.made.set(definition, area);
      const { events, open, reset } = definition;
      if (events || open || reset)
        core.add({
          events: events?.(area, context),
          open: open && ((phase) => open(area, phase, context)),
          reset: reset && (() => reset(area)),
        });
    }
  }

  get<T>(definition: AreaDefinition<string, T>): T {
    if (!this.made.has(definition))
      throw new Error(`no area ${definition.name} on this connection`);
    return this.made.get(definition) as T;
  }

  /** Each area under its name, for the connection's own fields. */
  byName(): Record<string, unknown> {
    return Object.fromEntries(this.list.map((d) => [d.name, this.made.get(d)]));
  }

  dispose(): void {
    for (const definition of this.list)
      definition.dispose?.(this.made.get(definition));
  }
}
