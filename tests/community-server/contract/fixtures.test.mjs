// The files the native tests read (tests/fixtures/community-server/): what
// this server answers to ops.snapshot, and an identity proof made by its
// signing code. These tests fail when the server's output no longer matches
// the committed files, so the native checks never test a stale copy.
// CORVALEN_UPDATE_FIXTURES=1 rewrites them.
import assert from "node:assert/strict";
import { readFile, writeFile } from "node:fs/promises";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { createIdentity, proofFor } from "../lib/tls/identity.mjs";
import { signedIn } from "./client.mjs";

const dir = new URL("../../fixtures/community-server/", import.meta.url);
const update = process.env.CORVALEN_UPDATE_FIXTURES === "1";

async function matchFixture(name, value, comparable = (v) => v) {
  const file = new URL(name, dir);
  if (update) await writeFile(file, `${JSON.stringify(value, null, 2)}\n`);
  const committed = JSON.parse(await readFile(file, "utf8"));
  assert.deepEqual(
    comparable(value),
    comparable(committed),
    `${name} differs from what the server makes now; rewrite it with CORVALEN_UPDATE_FIXTURES=1`,
  );
}

// Keys and JSON kinds, the part of a record a reader depends on; the values
// of ids and times change from run to run.
function shape(value) {
  if (Array.isArray(value)) return value.map(shape);
  if (value === null) return "null";
  if (typeof value === "number")
    return Number.isInteger(value) ? (value < 0 ? "negative" : "unsigned") : "fraction";
  if (typeof value === "object")
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, shape(v)]));
  return typeof value;
}

test("ops-snapshot.json is the snapshot this server answers, with the records its writes make", async (t) => {
  const server = await startCommunityServer({ cleanup: (close) => t.after(close) });
  const ana = await signedIn(server);
  t.after(() => ana.close());
  await ana.request("ops.participation.set", {
    operationId: "op-1",
    rsvp: "yes",
    checkedIn: true,
    fuelPct: 55,
    expectedRevision: 0,
  });
  await ana.request("ops.request.create", {
    operationId: "op-1",
    kind: "repair",
    idempotencyKey: "k1",
    source: "app",
  });
  await ana.request("ops.order.receipt", {
    id: "ord-1",
    state: "acknowledged",
    note: "",
    expectedRevision: 1,
  });
  await ana.request("ops.mission.setProgress", { id: "mis-1", progress: 40, expectedRevision: 1 });
  await ana.request("ops.logistics.request.decide", {
    id: "lr-1",
    status: "approved",
    approvedQuantity: 1.5,
    expectedRevision: 1,
  });
  await ana.request("ops.logistics.transfer.update", {
    id: "tr-1",
    eta: "2026-03-02T20:00:00Z",
    expectedRevision: 1,
  });
  const created = await ana.request("ops.operation.create", {
    name: "Dawn Patrol",
    kind: "patrol",
    description: "",
    scheduledAt: "",
    tacticalBoardId: "",
    autoStart: "",
    autoJoin: "prompt",
  });
  await ana.request("ops.operation.setStatus", { id: created.id, status: "published" });
  await ana.request("ops.unit.create", {
    operationId: created.id,
    name: "Medics",
    kind: "medical",
    parentId: "",
    leaderId: "",
    supportRadius: 1.5,
  });
  await ana.request("ops.roomTemplate.create", {
    operationId: created.id,
    name: "{op} chat",
    kind: "operations",
    channelKind: "text",
    membership: "all",
    appearsAt: "published",
    retention: "keep",
    position: 0,
  });
  const snapshot = await ana.request("ops.snapshot", null);
  await matchFixture("ops-snapshot.json", { snapshot }, shape);
});

test("identity-proof.json is this server's proof for a fixed challenge and exporter value", async () => {
  const identity = createIdentity("rfc8032-test1");
  const name = "chat.example.org";
  const nonce = Buffer.from(Array.from({ length: 32 }, (_, i) => i + 1)).toString("base64");
  const exporter = Buffer.alloc(32, 0xa5);
  const proof = proofFor(identity, { name, nonce }, exporter);
  await matchFixture("identity-proof.json", {
    name,
    nonce,
    exporter: exporter.toString("base64"),
    proof,
  });
});
