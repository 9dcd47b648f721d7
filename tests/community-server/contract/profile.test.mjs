// The operational profile with its updatedAt precondition, the hangar and
// new asset definitions.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

const start = (t) =>
  startCommunityServer({ cleanup: (close) => t.after(close) });

test("a save must name the updatedAt it was made from, while the server checks it", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());

  const loaded = await ana.request("ops.profile.get", {});
  assert.equal(loaded.callsign, "ana");
  assert.equal(loaded.visibility, "org");
  const saved = await ana.request("ops.profile.set", {
    callsign: "Vex",
    expectedUpdatedAt: loaded.updatedAt,
  });
  assert.equal(saved.callsign, "Vex");
  assert.notEqual(saved.updatedAt, loaded.updatedAt);

  const stale = await ana.call("ops.profile.set", {
    callsign: "Old",
    expectedUpdatedAt: loaded.updatedAt,
  });
  assert.equal(stale.error.code, 409);
  assert.equal((await ana.request("ops.profile.get", {})).callsign, "Vex");

  // An older server without the feature overwrites whatever it is sent.
  server.seed({
    info: { name: "Old Wing", icon: "", iconImage: "", features: [] },
  });
  const blind = await ana.request("ops.profile.set", {
    callsign: "Old",
    expectedUpdatedAt: loaded.updatedAt,
  });
  assert.equal(blind.callsign, "Old");
});

test("the hangar takes a new definition, an edit and a removal", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());

  const definition = await ana.request("ops.assetDefinition.create", {
    name: "Gladius",
    manufacturer: "Aegis",
    kind: "ship",
    class: "Fighter",
    crewMin: 2,
    crewMax: 1,
    cargoCapacity: 0,
    catalogEntityId: "ent-gladius",
  });
  assert.equal(definition.crewMax, 2);
  assert.ok(
    server.opsSnapshot().assetDefinitions.some((d) => d.id === definition.id),
  );
  const asset = await ana.request("ops.hangar.upsert", {
    definitionId: definition.id,
    nickname: "Wasp",
    status: "damaged",
  });
  assert.equal(asset.definitionName, "Gladius");
  await ana.request("ops.hangar.upsert", {
    id: asset.id,
    definitionId: definition.id,
    nickname: "Hornet",
  });
  const list = await ana.request("ops.hangar.list", {});
  assert.deepEqual(
    list.filter((a) => a.id === asset.id).map((a) => [a.nickname, a.status]),
    [["Hornet", "ready"]],
  );
  await ana.request("ops.hangar.remove", { id: asset.id });
  assert.equal(
    (await ana.request("ops.hangar.list", {})).some((a) => a.id === asset.id),
    false,
  );
});

test("a seeded hangar is what the owner lists, each ship completed from the default one", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const { id } = server.core.store.accounts.get("ana");
  server.seed({
    hangar: {
      [id]: [
        { id: "own-9", definitionName: "Prospector", nickname: "Digger" },
        {},
      ],
    },
  });
  const list = await ana.request("ops.hangar.list", {});
  assert.deepEqual(
    list.map((a) => [
      a.id,
      a.definitionName,
      a.nickname,
      a.ownerId,
      a.contributable,
    ]),
    [
      ["own-9", "Prospector", "Digger", id, true],
      [`own-${id}-2`, "Cutlass Black", "", id, true],
    ],
  );
});
