// Puts the pieces together: one HTTP (or HTTPS) listener on 127.0.0.1 for the
// sign-in paths, POST /report and the WebSocket at "/ws"; a report receiver
// of its own that can refuse connections; and, on request, the HTTP control
// endpoint.
import { readFileSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createServer as createHttpsServer } from "node:https";

import { WebSocketServer } from "ws";

import { createControl } from "./control/api.mjs";
import { createCore } from "./core.mjs";
import { handleAuth, isAuthPath } from "./http/auth.mjs";
import { parseJson, readBody, sendJson } from "./http/body.mjs";
import { startControlEndpoint } from "./http/control.mjs";
import { answerReport, createReportScript } from "./http/report.mjs";
import { makeAuthority } from "./tls/authority.mjs";
import { createIdentity } from "./tls/identity.mjs";
import { Session } from "./ws/session.mjs";

const HOST = "127.0.0.1";
const MAX_FRAME = 1048576;

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, HOST, () => {
      server.off("error", reject);
      resolve(server.address().port);
    });
  });
}

function closeServer(server) {
  if (!server?.listening) return Promise.resolve();
  server.closeAllConnections?.();
  return new Promise((resolve) => server.close(() => resolve()));
}

// The lowest port the kernel hands out on its own, to bind(0) and to the
// local end of outgoing connections.
function ephemeralLow() {
  try {
    const low = Number(
      readFileSync("/proc/sys/net/ipv4/ip_local_port_range", "utf8").split(
        /\s+/,
      )[0],
    );
    return Number.isInteger(low) && low > 2048 ? low : 32768;
  } catch {
    return 32768;
  }
}

// A port of its own below the kernel's ephemeral range. The receiver gives its
// port up while it refuses connections: one from the ephemeral range could be
// handed to another socket meanwhile (a server on port 0, or the local end of
// some connection), so that the refusal reached another listener or the port
// could not be opened again. Ports below that range are only taken by name.
async function listenOwnPort(server) {
  const low = 10000;
  const high = ephemeralLow();
  for (let tries = 0; tries < 50; tries++) {
    const port = low + Math.floor(Math.random() * (high - low));
    try {
      return await listen(server, port);
    } catch (error) {
      if (error.code !== "EADDRINUSE" && error.code !== "EACCES") throw error;
    }
  }
  return listen(server, 0);
}

// The report receiver's own listener: "refuse" closes it, any other mode
// opens it again on the same port.
async function startReportReceiver(script, journal, port) {
  const server = createHttpServer(async (req, res) => {
    const text = (await readBody(req)) ?? "";
    if (
      req.method !== "POST" ||
      new URL(req.url, "http://x").pathname !== "/report"
    ) {
      return sendJson(res, 404, { error: "notFound" });
    }
    answerReport(script, journal, req, res, text);
  });
  const sockets = new Set();
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  server.unref();
  const boundPort = port
    ? await listen(server, port)
    : await listenOwnPort(server);
  return {
    port: boundPort,
    async set({ mode = "answer", status = 200, body = null }) {
      Object.assign(script, { mode, status, body });
      if (mode === "refuse") {
        for (const s of sockets) s.destroy();
        await closeServer(server);
      } else if (!server.listening) {
        await listen(server, boundPort);
      }
    },
    close: () => {
      for (const s of sockets) s.destroy();
      return closeServer(server);
    },
  };
}

export async function startServer(options = {}) {
  const heartbeatMs = options.heartbeatMs ?? 15000;
  const core = createCore({
    heartbeatMs,
    pingEveryMs:
      options.pingEveryMs ?? Math.max(1, Math.floor(heartbeatMs / 3)),
    identity: createIdentity(options.identityKey),
  });
  const authority = options.tls
    ? makeAuthority({ names: options.names ?? [] })
    : null;
  const script = createReportScript();

  const onRequest = async (req, res) => {
    const path = new URL(req.url, "http://x").pathname;
    // The program's pages come from their own scheme, so the sign-in paths
    // answer cross-origin requests as a community server must.
    if (isAuthPath(path)) {
      res.setHeader("access-control-allow-origin", "*");
      if (req.method === "OPTIONS") {
        res.writeHead(204, {
          "access-control-allow-methods": "POST",
          "access-control-allow-headers": "content-type",
          "access-control-max-age": "600",
        });
        return res.end();
      }
    }
    const text = (await readBody(req)) ?? "";
    if (path === "/report" && req.method === "POST") {
      if (script.mode === "refuse") return req.socket.destroy();
      return answerReport(script, core.journal, req, res, text);
    }
    const body = parseJson(text);
    const entry = { method: req.method, path, body: body ?? null, status: 0 };
    core.journal.http.push(entry);
    const denial = core.faults.deny.get(path);
    let answer;
    if (denial)
      answer = { status: denial.status, json: { error: denial.error } };
    else if (isAuthPath(path) && req.method === "POST")
      answer = handleAuth(core.store, path, body);
    else answer = { status: 404, json: { error: "notFound" } };
    entry.status = answer.status;
    sendJson(res, answer.status, answer.json);
  };

  const server = authority
    ? createHttpsServer(
        { cert: authority.certPem, key: authority.keyPem },
        onRequest,
      )
    : createHttpServer(onRequest);
  const wss = new WebSocketServer({ noServer: true, maxPayload: MAX_FRAME });
  server.on("upgrade", (req, socket, head) => {
    if (new URL(req.url, "http://x").pathname !== "/ws")
      return socket.destroy();
    wss.handleUpgrade(req, socket, head, (ws) => {
      core.sessions.add(new Session(core, ws, req.socket));
    });
  });
  server.unref();
  const port = await listen(server, options.port ?? 0);
  const report = await startReportReceiver(
    script,
    core.journal,
    options.reportPort ?? 0,
  );
  const control = createControl(core, report);
  if (options.seed) control.seed(options.seed);
  const controlServer = options.control
    ? await startControlEndpoint(control, options.controlPort ?? 0)
    : null;
  controlServer?.unref();

  const scheme = authority ? "https" : "http";
  let closed = null;
  return {
    ...control,
    port,
    url: `${scheme}://${HOST}:${port}`,
    wsUrl: `${authority ? "wss" : "ws"}://${HOST}:${port}/ws`,
    reportUrl: `http://${HOST}:${report.port}`,
    controlUrl: controlServer
      ? `http://${HOST}:${controlServer.address().port}`
      : null,
    caPem: authority?.caPem ?? null,
    identity: {
      publicKey: core.identity.publicKey,
      keyId: core.identity.keyId,
    },
    core,
    close() {
      closed ??= (async () => {
        for (const ws of wss.clients) ws.terminate();
        await Promise.all([
          closeServer(server),
          report.close(),
          closeServer(controlServer),
          core.media?.close(),
        ]);
      })();
      return closed;
    },
  };
}
