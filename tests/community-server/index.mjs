// The test community server, in-process: for the pages' tests (Vitest) and
// the server's own tests. See README.md for the control functions.
//
//   const server = await startCommunityServer({ cleanup: onTestFinished });
//   server.seed({ accounts: [{ username: "ana", password: "correct horse" }] });
//   new WebSocket(server.wsUrl) ...
import { startServer } from "./lib/server.mjs";

export {
  make as makeOpsRecord,
  sampleSnapshot,
} from "./lib/state/ops-records.mjs";
export {
  identityTranscript,
  EXPORTER_LABEL,
  TRANSCRIPT_LABEL,
} from "./lib/tls/identity.mjs";
export { CONTROL_FUNCTIONS } from "./lib/control/api.mjs";

// Options: tls, port (0: any free one), heartbeatMs, pingEveryMs,
// identityKey ("rfc8032-test1" or absent for a fresh key), names (extra
// certificate names), control (also start the HTTP control endpoint), seed,
// and cleanup: a hook such as Vitest's onTestFinished / afterAll or
// node:test's t.after, given the close function, so the server ends with
// the test that started it.
export async function startCommunityServer({ cleanup, ...options } = {}) {
  const server = await startServer(options);
  cleanup?.(() => server.close());
  return server;
}
