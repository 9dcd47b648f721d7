// The status hub: nothing live until the commander module gets a squadron;
// then a snapshot, numbered events and their log.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

test("adding to the commander module brings the hub alive and logs each change", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-1",
    roleIds: ["role-admin"],
  });
  const ana = await signedIn(server);
  t.after(() => ana.close());
  assert.deepEqual(await ana.request("hub.resync", null), {
    seq: 0,
    state: null,
  });

  await ana.request("commander.addSquadron", {
    id: "sqn-alpha",
    name: "Alpha",
    pilots: 4,
  });
  const snapshot = await ana.next((f) => f.payload?.type === "hubSnapshot");
  assert.equal(snapshot.frame.payload.snapshot.seq, 1);
  await ana.request("commander.addOperation", {
    id: "op-dawn",
    name: "Dawn",
    phase: "planning",
  });
  const event = await ana.next((f) => f.payload?.type === "hubEvent");
  assert.equal(event.frame.payload.event.seq, 2);
  const log = await ana.request("hub.history", { limit: 50 });
  assert.deepEqual(
    log.map((e) => e.summary),
    ["Squadron Alpha added", "Operation Dawn added"],
  );
  await assert.rejects(
    ana.request("commander.addSquadron", { name: "No id" }),
    { code: 400 },
  );
});
