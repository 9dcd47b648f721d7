// TLS mode: HTTPS and WSS under a test authority, and the identity proof,
// checked here with Node's own Ed25519 over a transcript built from the rules
// (not with the server's code).
import assert from "node:assert/strict";
import { createHash, createPublicKey, randomBytes, verify } from "node:crypto";
import { request } from "node:https";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { TestClient } from "./client.mjs";

const start = (t, options) =>
  startCommunityServer({ cleanup: (close) => t.after(close), ...options });

function transcript(name, nonce, exporter) {
  const parts = [
    Buffer.from("corvalen-server-identity-v1"),
    Buffer.from(name, "utf8"),
    nonce,
    exporter,
  ];
  return Buffer.concat(
    parts.flatMap((p) => [
      Buffer.from([0, 0, (p.length >> 8) & 255, p.length & 255]),
      p,
    ]),
  );
}

function verifies(proof, name, nonce, exporter) {
  const key = createPublicKey({
    key: {
      kty: "OKP",
      crv: "Ed25519",
      x: Buffer.from(proof.publicKey, "base64").toString("base64url"),
    },
    format: "jwk",
  });
  return verify(
    null,
    transcript(name, nonce, exporter),
    key,
    Buffer.from(proof.signature, "base64"),
  );
}

// The native client's hello: an identity challenge and no credential.
async function challenge(client, name) {
  const nonce = randomBytes(32);
  client.send("hello", {
    payload: {
      client: { name: "corvalen", platform: "windows", version: "0.3.1" },
      clientCaps: [],
      identityChallenge: { name, nonce: nonce.toString("base64") },
      protocolVersions: [1],
    },
  });
  const { frame } = await client.next(() => true, { what: "the first frame" });
  return { frame, nonce };
}

const LABEL = "EXPORTER-corvalen-server-identity";

test("over WSS the first answer to a challenge is an identity proof bound to this connection", async (t) => {
  const server = await start(t, { tls: true, names: ["chat.example.org"] });
  const client = await TestClient.open(server.wsUrl, {
    ca: server.caPem,
    servername: "chat.example.org",
  });
  t.after(() => client.close());
  const { frame, nonce } = await challenge(client, "chat.example.org");
  assert.equal(frame.kind, "identity");
  const proof = frame.payload;
  assert.deepEqual(Object.keys(proof).sort(), [
    "keyId",
    "publicKey",
    "signature",
  ]);
  assert.equal(proof.publicKey, server.identity.publicKey);
  assert.equal(
    proof.keyId,
    createHash("sha256")
      .update(Buffer.from(proof.publicKey, "base64"))
      .digest("base64url"),
  );
  assert.equal(proof.keyId.length, 43);
  assert.equal(Buffer.from(proof.signature, "base64").length, 64);

  const exporter = client.tlsSocket.exportKeyingMaterial(32, LABEL);
  assert.equal(verifies(proof, "chat.example.org", nonce, exporter), true);
  assert.equal(
    verifies(proof, "chat.example.org", nonce, randomBytes(32)),
    false,
  ); // another connection
  assert.equal(verifies(proof, "Chat.example.org", nonce, exporter), false);

  // Then the pages' own hello on the same socket opens the session.
  server.addAccount({ username: "ana", password: "correct horse" });
  const welcome = await client.hello({ auth: server.issueToken("ana") });
  assert.equal(welcome.kind, "welcome");
});

test("under TLS 1.2 the proof uses the exporter without a context, which differs from an empty one", async (t) => {
  const server = await start(t, { tls: true, identityKey: "rfc8032-test1" });
  const client = await TestClient.open(server.wsUrl, {
    ca: server.caPem,
    maxVersion: "TLSv1.2",
  });
  t.after(() => client.close());
  assert.equal(client.tlsSocket.getProtocol(), "TLSv1.2");
  const { frame, nonce } = await challenge(client, "127.0.0.1");
  assert.equal(
    frame.payload.keyId,
    "If4x36FUomFia_hUBG_SJxt77UtqvkWqWId-9H-XIbk",
  ); // the RFC 8032 test-1 key
  const absent = client.tlsSocket.exportKeyingMaterial(32, LABEL);
  const empty = client.tlsSocket.exportKeyingMaterial(
    32,
    LABEL,
    Buffer.alloc(0),
  );
  assert.notDeepEqual(absent, empty);
  assert.equal(verifies(frame.payload, "127.0.0.1", nonce, absent), true);
  assert.equal(verifies(frame.payload, "127.0.0.1", nonce, empty), false);
});

test("HTTPS sign-in works under the test authority; a plain server answers a challenge with an error", async (t) => {
  const server = await start(t, { tls: true });
  server.addAccount({ username: "ana", password: "correct horse" });
  const body = JSON.stringify({
    credentials: { username: "ana", password: "correct horse" },
    device: {},
    remember: false,
  });
  const status = await new Promise((resolve, reject) => {
    const req = request(
      `${server.url}/auth/login`,
      {
        method: "POST",
        ca: server.caPem,
        headers: { "content-type": "application/json" },
      },
      (res) => {
        res.resume();
        resolve(res.statusCode);
      },
    );
    req.on("error", reject);
    req.end(body);
  });
  assert.equal(status, 200);
  await assert.rejects(
    fetch(`${server.url}/auth/login`, { method: "POST", body }),
    "an unknown authority is refused",
  );

  const plain = await start(t);
  const client = await TestClient.open(plain.wsUrl);
  t.after(() => client.close());
  const { frame } = await challenge(client, "127.0.0.1");
  assert.equal(frame.kind, "error");
  assert.equal(frame.payload.close, undefined); // not fatal
});
