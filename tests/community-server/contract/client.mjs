// A small WebSocket client for the server's own tests: it keeps every frame
// it received and lets a test wait for the next one that matches.
import { connect as tlsConnect } from "node:tls";

import WebSocket from "ws";

export class TestClient {
  static open(url, { ca, servername, maxVersion } = {}) {
    const client = new TestClient();
    const options = {};
    if (ca) {
      options.ca = ca;
      options.createConnection = (opts) => {
        client.tlsSocket = tlsConnect({
          ...opts,
          ca,
          maxVersion,
          servername: servername ?? opts.servername,
        });
        return client.tlsSocket;
      };
    }
    client.ws = new WebSocket(url, options);
    client.ws.on("message", (data) => {
      const f = JSON.parse(data.toString("utf8"));
      client.frames.push(f);
      client.wake();
    });
    client.ws.on("close", (code) => {
      client.closed = code;
      client.wake();
    });
    client.ws.on("error", () => {});
    return new Promise((resolve, reject) => {
      client.ws.once("open", () => resolve(client));
      client.ws.once("error", reject);
    });
  }

  constructor() {
    this.frames = [];
    this.closed = null;
    this.waiters = new Set();
    this.counter = 0;
  }

  wake() {
    for (const w of this.waiters) w();
  }

  // Resolves with the first frame from `from` on that matches, and its index.
  // Each waiter looks at each frame once: with thousands of requests in
  // flight (a burst), looking at every frame again on every arrival would
  // keep the process too busy to read its sockets.
  async next(match, { from = 0, what = "a frame" } = {}) {
    let looked = from;
    const find = () => {
      for (; looked < this.frames.length; looked += 1)
        if (match(this.frames[looked])) return looked;
      return -1;
    };
    return new Promise((resolve, reject) => {
      const check = () => {
        const i = find();
        if (i >= 0) {
          this.waiters.delete(check);
          resolve({ frame: this.frames[i], index: i });
        } else if (this.closed !== null) {
          this.waiters.delete(check);
          reject(new Error(`closed (${this.closed}) before ${what}`));
        }
      };
      this.waiters.add(check);
      check();
    });
  }

  async untilClosed() {
    if (this.closed !== null) return this.closed;
    return new Promise((resolve) =>
      this.ws.once("close", (code) => resolve(code)),
    );
  }

  send(kind, fields = {}) {
    this.ws.send(
      JSON.stringify({
        v: 1,
        kind,
        id: null,
        stream: null,
        seq: null,
        payload: null,
        ...fields,
      }),
    );
  }

  // Sends a hello and resolves with the welcome (or rejects on close).
  async hello(payload) {
    const from = this.frames.length;
    this.send("hello", {
      id: "hello-1",
      payload: {
        protocolVersions: [1],
        clientCaps: ["presence", "typing", "receipts", "resume"],
        client: { name: "test", version: "0.3.1", platform: "desktop" },
        ...payload,
      },
    });
    return (
      await this.next((f) => f.kind === "welcome" || f.kind === "error", {
        from,
        what: "welcome",
      })
    ).frame;
  }

  // A request's whole res payload: {result} or {error}.
  async call(method, params = null) {
    this.counter += 1;
    const id = `cid_${this.counter}`;
    const from = this.frames.length;
    this.send("req", { id, payload: { method, params } });
    return (
      await this.next((f) => f.kind === "res" && f.id === id, {
        from,
        what: `res ${id}`,
      })
    ).frame.payload;
  }

  // The result, or throws the error payload.
  async request(method, params) {
    const answer = await this.call(method, params);
    if (answer.error)
      throw Object.assign(new Error(answer.error.message), answer.error);
    return answer.result;
  }

  close() {
    this.ws.terminate();
  }
}

// A signed-in client: an account, a token, a socket and its welcome.
export async function signedIn(
  server,
  username = "ana",
  { password = "correct horse", ca } = {},
) {
  if (!server.core.store.accounts.has(username))
    server.addAccount({ username, password });
  const token = server.issueToken(username);
  const client = await TestClient.open(server.wsUrl, { ca });
  client.token = token;
  client.welcome = await client.hello({ auth: token });
  return client;
}

// The board events a client received for one board, in arrival order.
export function boardEvents(client, boardId) {
  return client.frames
    .filter(
      (f) =>
        f.payload?.type === "tacticalEvent" &&
        f.payload.event.boardId === boardId,
    )
    .map((f) => f.payload.event);
}

// Resolves with the board event of that seq once it arrived.
export async function boardEvent(client, boardId, seq) {
  const { frame } = await client.next(
    (f) =>
      f.payload?.type === "tacticalEvent" &&
      f.payload.event.boardId === boardId &&
      f.payload.event.seq === seq,
    { what: `board event ${seq}` },
  );
  return frame.payload.event;
}
