// The device bridge end to end: the page starts it, a device pairs with the
// code the page obtained, the page publishes a snapshot, and a press reaches
// the page as "bridge://action", whose answer reaches the device.
import assert from "node:assert/strict";
import { stat } from "node:fs/promises";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import path from "node:path";
import { describe, test } from "node:test";

import { useProgram, waitFor } from "./lib/harness.mjs";

const WebSocket = createRequire(
  new URL("../community-server/package.json", import.meta.url),
)("ws");

// The Origin the bridge allows: the pages' own, as the web view sends it.
const PAGES_ORIGIN = "corvalen://localhost";

// A device: requests answered in order, events kept apart.
async function connectDevice(endpoint, options = {}) {
  const ws = new WebSocket(endpoint, options);
  const replies = [];
  const events = [];
  let closed = false;
  ws.on("message", (data) => {
    const frame = JSON.parse(String(data));
    (frame.kind === "event" ? events : replies).push(frame);
  });
  ws.on("close", () => (closed = true));
  await new Promise((resolve, reject) => {
    ws.once("open", resolve);
    ws.once("error", reject);
  });
  let next = 0;
  return {
    events,
    get closed() {
      return closed;
    },
    async call(method, params) {
      const id = `r${next++}`;
      ws.send(JSON.stringify({ id, payload: { method, params } }));
      await waitFor(() => replies.some((r) => r.id === id), {
        what: `the reply to ${method}`,
      });
      return replies.find((r) => r.id === id).payload;
    },
    close: () => ws.close(),
  };
}

// Every field the records require; the bridge reads only some of them.
const text = (keys) => Object.fromEntries(keys.map((k) => [k, ""]));
const snapshot = {
  seq: 5,
  operations: [
    {
      ...text([
        "kind",
        "description",
        "scheduledAt",
        "startedAt",
        "completedAt",
        "tacticalBoardId",
        "commsCategoryId",
        "createdBy",
        "createdAt",
        "updatedAt",
      ]),
      id: "op_1",
      name: "Night run",
      status: "live",
      commanderId: "usr_lead",
      revision: 1,
    },
  ],
  units: [],
  participations: [
    {
      ...text([
        "unitId",
        "role",
        "callsign",
        "rsvp",
        "stateChangedAt",
        "stateSource",
        "stateNote",
        "currentAssetId",
        "currentAssetLabel",
        "crewStation",
        "resourcesUpdatedAt",
        "location",
        "locationUpdatedAt",
        "joinedAt",
        "updatedAt",
      ]),
      operationId: "op_1",
      accountId: "usr_me",
      checkedInAt: "2026-01-01T00:00:00Z",
      operationalState: "active",
      fuelPct: 100,
      ammoPct: 100,
      hullPct: 100,
      revision: 2,
    },
  ],
  missions: [],
  assetDefinitions: [],
  orders: [
    {
      ...text([
        "kind",
        "unitId",
        "priority",
        "targetRef",
        "issuedBy",
        "issuedAt",
        "updatedAt",
      ]),
      id: "ord_1",
      operationId: "op_1",
      text: "Hold the gate",
      status: "issued",
      receipts: [
        { accountId: "usr_me", state: "delivered", note: "", updatedAt: "" },
      ],
      revision: 7,
    },
  ],
};

describe("the device bridge", () => {
  const app = useProgram();

  test("a page's WebSocket carries the Origin the bridge allows", async (t) => {
    const origins = [];
    const server = createServer();
    server.on("upgrade", (request, socket) => {
      origins.push(request.headers.origin ?? null);
      socket.destroy();
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    t.after(() => server.close());
    await app.switchToWindow("main");
    await app.driver.execute("new WebSocket(arguments[0]); return true", [
      `ws://127.0.0.1:${server.address().port}`,
    ]);
    await waitFor(() => origins.length > 0, {
      what: "the page's upgrade request",
    });
    assert.deepEqual(origins, [PAGES_ORIGIN]);
  });

  test("a press from a paired device is performed by the page", async (t) => {
    await app.switchToWindow("main");
    assert.deepEqual(await app.invoke("bridge_status", {}), {
      devices: [],
      endpoint: "",
      running: false,
    });
    assert.equal(
      (
        await app.invokeResult("bridge_publish_state", {
          snapshot,
          viewerId: "usr_me",
          link: "online",
        })
      ).reason,
      "the bridge is not running",
    );
    const rejected = await app.invokeResult("bridge_start", { port: 70000 });
    assert.match(
      rejected.reason,
      /^invalid args `port` for command `bridge_start`: /,
    );

    const endpoint = await app.invoke("bridge_start", { port: 0 });
    assert.match(endpoint, /^ws:\/\/127\.0\.0\.1:[1-9][0-9]*$/);
    assert.equal(await app.invoke("bridge_start", {}), endpoint);
    const ticket = await app.invoke("bridge_pairing_code", {
      scopes: ["action:order", "state:read:operation"],
    });
    // (Key order is checked where the reply text is seen; WebDriver may reorder.)
    assert.deepEqual(Object.keys(ticket).sort(), [
      "code",
      "endpoint",
      "expiresAt",
      "scopes",
    ]);
    assert.equal(ticket.endpoint, endpoint);
    // The pending code is on disk at once, readable by this user only.
    const file = await stat(path.join(app.stateDir, "bridge.json"));
    assert.equal(file.mode & 0o777, 0o600);

    const device = await connectDevice(endpoint);
    t.after(() => device.close());
    assert.equal(
      (await device.call("bridge.hello", { protocol: 1 })).result.protocol,
      1,
    );
    const paired = (
      await device.call("bridge.pair", {
        code: ticket.code,
        label: "Deck",
        deviceKind: "streamdeck",
      })
    ).result;
    const deviceId = paired.device.deviceId;
    assert.equal(
      (
        await device.call("bridge.auth", {
          deviceId,
          credential: paired.credential,
        })
      ).result.seq,
      0,
    );
    assert.equal((await device.call("bridge.subscribe", {})).result.seq, 0);
    const [listed] = await app.invoke("bridge_devices", {});
    assert.equal(listed.deviceId, deviceId);
    assert.equal(listed.deviceKind, "streamdeck");

    await app.listen("bridge://action");
    assert.equal(
      await app.invoke("bridge_publish_state", {
        snapshot,
        viewerId: "usr_me",
        link: "online",
      }),
      null,
    );
    await waitFor(() => device.events.length === 1, {
      what: "the delta after the publish",
    });
    const offered = device.events[0].payload.delta.actions.actions.map(
      (a) => a.id,
    );
    assert.ok(offered.includes("order:acknowledge:ord_1"), offered.join(", "));

    const reply = device.call("bridge.action", {
      actionId: "order:acknowledge:ord_1",
      seq: 1,
      expectedRevision: 7,
      idempotencyKey: "press-1",
    });
    await waitFor(
      async () => (await app.events("bridge://action")).length === 1,
      {
        what: "the press in the page",
      },
    );
    const [event] = await app.events("bridge://action");
    assert.equal(event.source, "bridge:streamdeck");
    assert.equal(event.action.rpc.method, "ops.order.receipt");
    assert.deepEqual(event.action.rpc.params, {
      id: "ord_1",
      state: "acknowledged",
    });
    assert.match(event.ticket, /^order:acknowledge:ord_1#[0-9]+$/);
    assert.equal(
      await app.invoke("bridge_action_result", {
        ticket: event.ticket,
        ok: true,
        message: "",
      }),
      null,
    );
    const outcome = (await reply).result;
    assert.equal(outcome.outcome, "performed");
    assert.equal(outcome.seq, 2);
    await waitFor(() => device.events.length === 2, {
      what: "the delta after the press",
    });
    assert.equal(device.events[1].seq, 2);

    const late = await app.invokeResult("bridge_action_result", {
      ticket: event.ticket,
      ok: true,
      message: "",
    });
    assert.equal(late.reason, "no such pending bridge action");
    const noMessage = await app.invokeResult("bridge_action_result", {
      ticket: event.ticket,
      ok: true,
    });
    assert.equal(
      noMessage.reason,
      "invalid args `message` for command `bridge_action_result`: command bridge_action_result missing required key message",
    );

    assert.equal(await app.invoke("bridge_revoke", { deviceId }), true);
    await waitFor(() => device.closed, {
      what: "the revoked device's connection to close",
    });
    assert.equal(
      (await app.invoke("bridge_status", {})).devices[0].revoked,
      true,
    );
  });

  test("a foreign Origin is refused with 403", async () => {
    const endpoint = await app.invoke("bridge_start", {});
    for (const origin of [
      "null",
      "corvalen://localhost/",
      "CORVALEN://localhost",
      "http://127.0.0.1",
    ]) {
      const status = await new Promise((resolve) => {
        const ws = new WebSocket(endpoint, { origin });
        ws.on("unexpected-response", (_req, res) => resolve(res.statusCode));
        ws.on("open", () => resolve(101));
        ws.on("error", () => {});
      });
      assert.equal(status, 403, origin);
    }
    const device = await connectDevice(endpoint, { origin: PAGES_ORIGIN });
    assert.equal(
      (await device.call("bridge.hello", { protocol: 1 })).result.bridgeVersion,
      "0.3.1",
    );
    device.close();
  });
});
