/**
 * A host command as a client in this layer calls it: the arguments it passes
 * and the answer it reads. The program's command table is generated in the
 * platform layer, which checks every set declared here against it, so a set
 * that drifts from what the program takes or answers fails the typecheck.
 */
export interface CommandShape {
  args: object;
  result: unknown;
}

/** The commands one client calls, by name. */
export type CommandSet<S> = { [C in keyof S]: CommandShape };

/** Calls one of a set's commands with exactly the arguments it takes. */
export type CommandInvoke<S extends CommandSet<S>> = <
  C extends keyof S & string,
>(
  command: C,
  args: S[C]["args"],
) => Promise<S[C]["result"]>;

/** Commands that take no arguments. */
export type NoArgs = Record<string, never>;
