// One WebSocket session at "/ws": the hello and its identity answer, the
// welcome, the server's pings, requests answered by id, events, resume and
// the fatal error frames. The methods themselves live in ../handlers.
import { randomBytes } from "node:crypto";

import { frame, parseFrame } from "../envelope.mjs";
import { faultFor } from "../control/faults.mjs";
import { RpcError } from "../errors.mjs";
import { EXPORTER_LABEL, proofFor } from "../tls/identity.mjs";
import { callSnapshot } from "../state/calls.mjs";

export const SERVER_CAPS = ["presence", "typing", "receipts", "resume"];

export class Session {
  constructor(core, ws, socket) {
    this.core = core;
    this.ws = ws;
    this.socket = socket; // the TLS socket in TLS mode: its exporter binds the proof
    this.id = null;
    this.account = null;
    this.welcomed = false;
    this.pingTimer = null;
    this.pingCount = 0;
    ws.on("message", (data, isBinary) => {
      if (!isBinary) this.onText(data.toString("utf8"));
    });
    ws.on("close", () => this.stop());
    ws.on("error", () => {});
  }

  send(kind, fields) {
    if (this.ws.readyState === this.ws.OPEN) this.ws.send(frame(kind, fields));
  }

  onText(text) {
    const f = parseFrame(text);
    if (!f) return; // not a frame: ignored, as the clients do
    switch (f.kind) {
      case "hello":
        return this.onHello(f);
      case "ping":
        return this.send("pong", { id: f.id });
      case "pong":
        this.core.journal.pongs.push(f.id);
        return;
      case "req":
        return this.onRequest(f);
      default:
        return;
    }
  }

  fatal(close, message) {
    this.send("error", { payload: { close, message } });
    this.ws.close(1008, close);
  }

  onHello(f) {
    const hello = f.payload && typeof f.payload === "object" ? f.payload : {};
    this.core.journal.hellos.push(structuredClone(hello));
    if (hello.identityChallenge)
      return this.answerChallenge(hello.identityChallenge);
    const versions = Array.isArray(hello.protocolVersions)
      ? hello.protocolVersions
      : [];
    if (!versions.includes(1))
      return this.fatal("unsupportedVersion", "protocol version 1 only");
    const grant = this.core.store.tokens.get(hello.auth);
    if (!grant) return this.fatal("authFailed", "unknown session token");
    if (grant.expired)
      return this.fatal("sessionExpired", "the session has expired");
    this.account = this.core.accountOf(grant.accountId);
    this.token = hello.auth;
    if (!this.account) return this.fatal("authFailed", "the account is gone");

    const wanted = hello.resume?.session;
    const known = this.core.store.sessions.get(wanted);
    const resumed = known !== undefined && known.accountId === this.account.id;
    this.id = resumed ? wanted : `ses_${randomBytes(8).toString("hex")}`;
    if (!resumed)
      this.core.store.sessions.set(this.id, { accountId: this.account.id });

    this.send("welcome", {
      id: f.id,
      payload: {
        protocolVersion: this.core.faults.protocolVersion,
        serverCaps: SERVER_CAPS,
        session: { id: this.id },
        heartbeat: { timeoutMs: this.core.options.heartbeatMs },
      },
    });
    this.welcomed = true;
    this.startPings();
    if (resumed) {
      for (const cursor of hello.resume.cursors ?? []) {
        for (const e of this.core.streams.since(
          cursor.stream,
          Number(cursor.seq),
        )) {
          if (e.to && !e.to(this.account.id)) continue;
          this.send("event", {
            stream: cursor.stream,
            seq: e.seq,
            payload: e.payload,
          });
        }
      }
    } else {
      // Who is around right now; not numbered, so it never disturbs a cursor.
      this.send("event", {
        payload: {
          type: "presenceSnapshot",
          presences: [...this.core.store.presences.values()],
        },
      });
      this.send("event", { payload: callSnapshot(this.core.store) });
    }
  }

  answerChallenge(challenge) {
    if (typeof this.socket?.exportKeyingMaterial !== "function") {
      this.send("error", {
        payload: { message: "an identity proof needs TLS" },
      });
      return;
    }
    const exporter = this.socket.exportKeyingMaterial(32, EXPORTER_LABEL);
    const proof = proofFor(this.core.identity, challenge, exporter);
    this.send("identity", { payload: proof });
  }

  startPings() {
    clearInterval(this.pingTimer);
    this.pingTimer = setInterval(() => {
      if (this.core.faults.silent) return;
      this.pingCount += 1;
      this.send("ping", { id: `sping_${this.pingCount}` });
    }, this.core.options.pingEveryMs);
    this.pingTimer.unref();
  }

  event(stream, seq, payload) {
    if (this.welcomed) this.send("event", { stream, seq, payload });
  }

  async onRequest(f) {
    const method =
      typeof f.payload?.method === "string" ? f.payload.method : "";
    const params = f.payload?.params ?? null;
    const { faults, journal } = this.core;
    journal.requests.push({
      at: Date.now(),
      id: f.id,
      method,
      params: structuredClone(params),
      idempotencyKey:
        typeof params?.idempotencyKey === "string"
          ? params.idempotencyKey
          : null,
      sessionId: this.id,
      accountId: this.account?.id ?? null,
    });
    if (!this.welcomed) {
      return this.answer(f.id, {
        error: { code: 401, message: "say hello first" },
      });
    }
    if (faults.drop.has(method)) return this.ws.terminate();
    if (faults.hang.has(method)) return;
    const wait = faultFor(faults.delay, method, params)?.ms;
    if (wait) await new Promise((resolve) => setTimeout(resolve, wait).unref());
    const denial = faultFor(faults.deny, method, params);
    if (denial)
      return this.answer(f.id, {
        error: new RpcError(
          denial.code,
          denial.message,
          denial.kind,
        ).toPayload(),
      });
    this.answer(f.id, await this.core.dispatch(method, params, this));
  }

  answer(id, payload) {
    this.send("res", { id, payload });
  }

  drop() {
    this.ws.terminate();
  }

  stop() {
    clearInterval(this.pingTimer);
    const welcomed = this.welcomed;
    this.welcomed = false;
    this.core.sessions.delete(this);
    if (welcomed) this.core.sessionEnded(this);
  }
}
