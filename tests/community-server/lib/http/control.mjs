// The control endpoint for tests that run the server in another process:
// POST /<function> with {args: [...]} answers {result} or 400 {error}.
// Its own plain-HTTP listener on 127.0.0.1, even when the server runs TLS.
import { createServer } from "node:http";

import { CONTROL_FUNCTIONS } from "../control/api.mjs";
import { parseJson, readBody, sendJson } from "./body.mjs";

// Tests push events far larger than any client may send (a 20 MB message).
const CONTROL_LIMIT = 64 * 1024 * 1024;

export function startControlEndpoint(control, port = 0) {
  const server = createServer(async (req, res) => {
    const name = req.url.slice(1);
    if (req.method !== "POST" || !CONTROL_FUNCTIONS.includes(name)) {
      return sendJson(res, 404, { error: `no control function ${name}` });
    }
    const body = parseJson((await readBody(req, CONTROL_LIMIT)) || "{}");
    try {
      const result = await control[name](
        ...(Array.isArray(body?.args) ? body.args : []),
      );
      sendJson(res, 200, { result: result ?? null });
    } catch (error) {
      sendJson(res, 400, { error: String(error?.message ?? error) });
    }
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}
