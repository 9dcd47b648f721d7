// Twenty members write to one board at once, 5000 writes in all: every
// member sees every event exactly once and in seq order, and once they are
// gone the server holds no more than the board and its log.
import assert from "node:assert/strict";
import { test } from "node:test";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";

import { startCommunityServer } from "../index.mjs";
import { boardEvent, boardEvents, signedIn } from "./client.mjs";

setFlagsFromString("--expose-gc");
const gc = runInNewContext("gc");

const CLIENTS = 20;
const WRITES = 5000;
const T = (name) => `commander.tactical.${name}`;

function heapAfterGc() {
  gc();
  gc();
  return process.memoryUsage().heapUsed;
}

test(
  "20 clients, 5000 writes on one board: each sees every event once, in order; memory comes back",
  { timeout: 120000 },
  async (t) => {
    const server = await startCommunityServer({
      cleanup: (close) => t.after(close),
    });
    server.addAccount({
      username: "owner",
      password: "correct horse",
      id: "acc-owner",
    });
    const owner = await signedIn(server, "owner");
    const { id: boardId } = await owner.request(T("createBoard"), {
      name: "Load",
    });
    await owner.request(T("setEnforcement"), { boardId, stage: "off" });
    const units = [];
    for (let i = 0; i < CLIENTS; i += 1) {
      units.push(
        (
          await owner.request(T("createUnit"), {
            boardId,
            callsign: `U${i}`,
            x: 0,
            y: 0,
          })
        ).op.unit.id,
      );
    }
    const first = (await owner.request(T("snapshot"), { boardId })).seq + 1;
    const last = first + WRITES - 1;
    owner.close();
    const baseline = heapAfterGc();

    let clients = [];
    for (let i = 0; i < CLIENTS; i += 1) {
      server.addAccount({
        username: `m${i}`,
        password: "correct horse",
        id: `acc-m${i}`,
      });
      clients.push(await signedIn(server, `m${i}`));
    }
    await Promise.all(
      clients.map(async (client, i) => {
        for (let n = 0; n < WRITES / CLIENTS; n += 1) {
          await client.request(T("moveNode"), {
            boardId,
            id: units[i],
            x: n,
            y: i,
          });
        }
      }),
    );
    for (const client of clients) {
      await boardEvent(client, boardId, last);
      const seqs = boardEvents(client, boardId).map((e) => e.seq);
      assert.equal(seqs.length, WRITES);
      assert.ok(
        seqs.every((seq, k) => seq === first + k),
        "every event once, in seq order",
      );
    }
    const snapshot = server.tacticalSnapshot(boardId);
    assert.equal(snapshot.seq, last);
    assert.ok(
      snapshot.units.every(
        (u) =>
          u.x === WRITES / CLIENTS - 1 && u.revision === WRITES / CLIENTS + 1,
      ),
    );

    for (const client of clients) client.close();
    await Promise.all(clients.map((client) => client.untilClosed()));
    clients.length = 0;
    while (server.core.sessions.size > 0)
      await new Promise((resolve) => setImmediate(resolve));
    server.clearReceived(); // the journal keeps every request by design
    const retained = heapAfterGc() - baseline;
    // The board's own log of 5000 events stays; sessions and their traffic do not.
    assert.ok(
      retained < 24 * 1024 * 1024,
      `${(retained / 1048576).toFixed(1)} MiB still held`,
    );
  },
);
