import type { ProgramCommand, ProgramCommandTypes } from "./commandTable.gen";

/**
 * The host's own commands, each with the arguments its body reads and the
 * answer it gives, as generated from the program's command table and the
 * bodies' declarations. Arguments are camelCase JSON objects; a failure
 * rejects with one sentence for the user.
 */
export type CommandName = ProgramCommand;
export type CommandArgs<C extends CommandName> = ProgramCommandTypes[C]["args"];
export type CommandResult<C extends CommandName> =
  ProgramCommandTypes[C]["result"];

/** The arguments after the name: optional only when every key is. */
export type CommandArgList<C extends CommandName> =
  Record<string, never> extends CommandArgs<C>
    ? [args?: CommandArgs<C>]
    : [args: CommandArgs<C>];
