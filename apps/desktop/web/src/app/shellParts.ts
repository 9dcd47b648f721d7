import { moduleOnDemand } from "./kit/onDemand";
import { loadWithServerCode } from "./server/code";

/**
 * The operations rail under the header: it arrives with the connection's
 * code, so it is there whenever a connection is.
 */
export const opsRail = moduleOnDemand(() => import("./ops/OpsRailHost"));
loadWithServerCode(() => opsRail.load());
