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
    return Number.isInteger(value)
      ? value < 0
        ? "negative"
        : "unsigned"
      : "fraction";
  if (typeof value === "object")
    return Object.fromEntries(
      Object.entries(value).map(([k, v]) => [k, shape(v)]),
    );
  return typeof value;
}

test("ops-snapshot.json is the snapshot this server answers, with the records its writes make", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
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
  await ana.request("ops.mission.setProgress", {
    id: "mis-1",
    progress: 40,
    expectedRevision: 1,
  });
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
  await ana.request("ops.operation.setStatus", {
    id: created.id,
    status: "published",
  });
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

test("tactical-board.json is a board this server answers, with the records and events its writes make", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const T = (name, params) => ana.request(`commander.tactical.${name}`, params);
  const { id: boardId } = await T("createBoard", { name: "Night Harvest" });
  const unit = (
    await T("createUnit", { boardId, callsign: "Alpha", x: 10.5, y: 20 })
  ).op.unit.id;
  const other = (
    await T("createUnit", { boardId, callsign: "Bravo", x: -40, y: 20 })
  ).op.unit.id;
  await T("moveNode", { boardId, id: other, x: 0, y: 0 });
  await T("createConnection", { boardId, fromId: unit, toId: other });
  const wing = (
    await T("createWing", { boardId, name: "Blue", color: "#3b82f6" })
  ).op.wing.id;
  await T("assignUnitWing", { boardId, wingId: wing, unitId: unit });
  const zone = (
    await T("createZone", {
      boardId,
      label: "LZ",
      shape: "polygon",
      areaType: "lz",
      points: [0, 0, 10, 0, 5, 8.5],
    })
  ).op.zone.id;
  const objective = (
    await T("createObjective", {
      boardId,
      label: "Hold",
      status: "pending",
      priority: 1,
    })
  ).op.objective.id;
  await T("updateObjective", {
    boardId,
    id: objective,
    label: "Hold",
    status: "active",
    priority: 1,
  });
  await T("assignObjective", {
    boardId,
    id: objective,
    assignedUnitId: unit,
    assignedWingId: "",
  });
  const incident = (
    await T("createIncident", {
      boardId,
      kind: "casualty",
      label: "Pilot down",
      severity: "urgent",
      count: 1,
      zoneId: zone,
    })
  ).op.incident.id;
  await T("updateIncident", {
    boardId,
    id: incident,
    label: "Pilot down",
    severity: "urgent",
    count: 1,
    status: "assigned",
    assignedUnitId: "",
    assignedWingId: wing,
    zoneId: zone,
    notes: "",
  });
  await T("createOrder", { boardId, text: "Hold at WP-2" });
  await T("createAlert", { boardId, category: "critical", message: "Contact" });
  await T("createStroke", {
    boardId,
    color: "#facc15",
    points: [0, 0, 1.5, 2],
  });
  await T("createGraphic", {
    boardId,
    kind: "marker",
    points: [5, 5],
    refId: objective,
  });
  const waypoints = [
    { id: "wp-1", x: 0, y: 0, etaSeconds: 90 },
    { id: "wp-2", x: 50, y: 0 },
  ];
  const route = (
    await T("createRoute", {
      boardId,
      unitId: unit,
      kind: "assault",
      waypoints,
    })
  ).op.route.id;
  await T("advanceRoute", { boardId, id: route, waypointId: "wp-1" });
  await T("setAssignment", {
    boardId,
    accountId: server.core.store.accounts.get("ana").id,
    assignment: "Lead",
    wingId: wing,
  });
  await T("setBriefing", {
    boardId,
    briefing: "Hold the ridge until relieved.",
  });
  await T("setPhase", { boardId, phase: "briefing" });
  await T("setBriefingLock", { boardId, locked: true });
  await T("startCountdown", { boardId, durationMs: 600000, label: "H-hour" });
  await T("createCountdown", { boardId, label: "Relief", durationMs: 300000 });
  const check = (
    await T("startReadyCheck", { boardId, prompt: "Ready?", expiresMs: 0 })
  ).op.check;
  await T("respondReadyCheck", {
    boardId,
    checkId: check.id,
    response: "ready",
  });
  await T("setAnnotationArchive", { boardId, archived: true });
  await T("removeEntity", { boardId, id: other });
  const snapshot = await T("snapshot", { boardId });
  const { events } = await T("auditLog", { boardId, after: 0, limit: 1000 });
  await matchFixture("tactical-board.json", { snapshot, events }, shape);
});

test("identity-proof.json is this server's proof for a fixed challenge and exporter value", async () => {
  const identity = createIdentity("rfc8032-test1");
  const name = "chat.example.org";
  const nonce = Buffer.from(
    Array.from({ length: 32 }, (_, i) => i + 1),
  ).toString("base64");
  const exporter = Buffer.alloc(32, 0xa5);
  const proof = proofFor(identity, { name, nonce }, exporter);
  await matchFixture("identity-proof.json", {
    name,
    nonce,
    exporter: exporter.toString("base64"),
    proof,
  });
});
