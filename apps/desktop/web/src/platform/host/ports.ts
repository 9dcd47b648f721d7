/**
 * The host's invoke handed to the clients below this layer as typed ports.
 * Each client declares the commands it calls; a port is only made for a set
 * whose every command is one of the program's, taking the arguments the
 * client passes and answering within what the client reads. A set that
 * drifts from the generated table fails the typecheck here, at the command.
 */
import type { CommandInvoke, CommandSet } from "../../base/hostPort";
import type { BridgeCommands } from "../../base/devices/manager";
import type { ReportCommands } from "../../base/reports/client";
import type { HostBridge } from "./bridge";
import type { CommandArgs, CommandName, CommandResult } from "./commands";

/** A set's commands as the client calls them. */
type Calls<S extends CommandSet<S>> = {
  [C in keyof S]: (args: S[C]["args"]) => S[C]["result"];
};
/** The program's own signatures for the same names. */
type ProgramCalls<K extends PropertyKey> = {
  [C in K & CommandName]: (args: CommandArgs<C>) => CommandResult<C>;
};

// The second type argument only has to satisfy its bound: that is the check.
function port<S extends CommandSet<S>, _Fits extends Calls<S>>(
  host: Pick<HostBridge, "invokeRaw">,
): CommandInvoke<S> {
  return (command, args) =>
    host.invokeRaw(command, args as Record<string, unknown>) as Promise<
      S[typeof command]["result"]
    >;
}

export const reportPort = (host: Pick<HostBridge, "invokeRaw">) =>
  port<ReportCommands, ProgramCalls<keyof ReportCommands>>(host);

export const bridgePort = (host: Pick<HostBridge, "invokeRaw">) =>
  port<BridgeCommands, ProgramCalls<keyof BridgeCommands>>(host);
