// Server trust through the page bridge: the managed zone as the zone file and
// the suffix variable make it, and pinning a server from an invite.
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { readFile, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";

import { useProgram } from "./lib/harness.mjs";

// The RFC 8032 test-1 public key, its key id and fingerprint, and invites for it.
const KEY = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
const KEY_ID = "If4x36FUomFia_hUBG_SJxt77UtqvkWqWId-9H-XIbk";
const FINGERPRINT = "21FE 31DF A154 A261";
const SERVER = "chat.example.org";
const INVITE = `corvalen-invite:v1:${SERVER}:${KEY}:w67FAGKLBn`;

const WRONG_FINGERPRINT =
  "that is not the fingerprint this invite carries. Nothing has been saved. Check it again with " +
  "whoever runs the server \u2014 if it still does not match, the invite did not come from them.";
const otherServer = (asked) =>
  `that invite is for ${SERVER}, and you are connecting to ${asked}. ` +
  "An invite is only good for the server it names.";

const zoneDir = mkdtempSync(path.join(tmpdir(), "corvalen-e2e-zone-"));
after(() => rm(zoneDir, { recursive: true, force: true }));

function zone(records, suffix) {
  return JSON.stringify({
    authorityPem: "-----BEGIN CERTIFICATE-----",
    records,
    suffix,
  });
}

async function exists(file) {
  return stat(file).then(
    () => true,
    () => false,
  );
}

describe("pinning a server from an invite", () => {
  const zoneFile = path.join(zoneDir, "pins-zone.json");
  const app = useProgram({
    env: { CORVALEN_MANAGED_ZONE_FILE: ` ${zoneFile}\n` },
  });
  const pinsFile = () => path.join(app.stateDir, "server-pins.json");

  test("refusals write nothing", async () => {
    await app.switchToWindow("main");
    const cases = [
      [
        {
          name: SERVER,
          invite: "corvalen-invite:v2:x",
          typedFingerprint: FINGERPRINT,
        },
        "that is not a Corvalen invite",
      ],
      [
        {
          name: "Chat.example.org",
          invite: INVITE,
          typedFingerprint: FINGERPRINT,
        },
        otherServer("Chat.example.org"),
      ],
      [
        { name: "other.example.org", invite: INVITE, typedFingerprint: "0000" },
        otherServer("other.example.org"),
      ],
      [
        {
          name: SERVER,
          invite: INVITE,
          typedFingerprint: "21FE 31DF A154 A260",
        },
        WRONG_FINGERPRINT,
      ],
      [
        { name: SERVER, invite: INVITE, typedFingerprint: " - " },
        WRONG_FINGERPRINT,
      ],
    ];
    for (const [args, reason] of cases) {
      assert.deepEqual(await app.invokeResult("managed_confirm_invite", args), {
        ok: false,
        reason,
      });
    }
    assert.equal(await exists(pinsFile()), false);
    assert.deepEqual(await app.invoke("managed_pins"), []);
  });

  test("a missing argument is refused before anything runs", async () => {
    const result = await app.invokeResult("managed_confirm_invite", {
      name: SERVER,
      invite: INVITE,
    });
    assert.deepEqual(result, {
      ok: false,
      reason:
        "invalid args `typedFingerprint` for command `managed_confirm_invite`: " +
        "command managed_confirm_invite missing required key typedFingerprint",
    });
  });

  test("reviewing an invite checks it names the server and stores nothing", async () => {
    assert.deepEqual(
      await app.invoke("managed_review_invite", {
        name: SERVER,
        invite: `\n ${INVITE} `,
      }),
      {
        name: SERVER,
        usable: true,
      },
    );
    assert.deepEqual(
      await app.invokeResult("managed_review_invite", {
        name: "CHAT.EXAMPLE.ORG",
        invite: INVITE,
      }),
      {
        ok: false,
        reason: otherServer("CHAT.EXAMPLE.ORG"),
      },
    );
    assert.equal(await exists(pinsFile()), false);
  });

  test("the right fingerprint, typed any way, pins the server and the list shows it", async () => {
    for (const typed of [
      "21fe31dfa154a261",
      "21fe-31df-A154-a261",
      FINGERPRINT,
    ]) {
      const confirmed = await app.invoke("managed_confirm_invite", {
        name: SERVER,
        invite: `  ${INVITE}\r\n`,
        typedFingerprint: typed,
      });
      assert.deepEqual(confirmed, {
        name: SERVER,
        keyId: KEY_ID,
        fingerprint: FINGERPRINT,
      });
    }
    const pins = await app.invoke("managed_pins");
    assert.equal(pins.length, 1);
    const { learnedAt, ...pin } = pins[0];
    assert.deepEqual(pin, {
      name: SERVER,
      keyId: KEY_ID,
      publicKey: KEY,
      origin: "invite",
    });
    assert.match(learnedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z$/);

    const text = await readFile(pinsFile(), "utf8");
    assert.ok(
      text.startsWith(
        `{\n  "pins": {\n    "${SERVER}": {\n      "name": "${SERVER}",\n`,
      ),
      text,
    );
    assert.ok(!text.endsWith("\n"));
  });

  test("forgetting removes the pin and leaves an empty store", async () => {
    assert.equal(
      await app.invoke("managed_forget", { name: "CHAT.example.org" }),
      null,
    );
    assert.equal((await app.invoke("managed_pins")).length, 1);
    assert.equal(await app.invoke("managed_forget", { name: SERVER }), null);
    assert.deepEqual(await app.invoke("managed_pins"), []);
    assert.equal(await readFile(pinsFile(), "utf8"), '{\n  "pins": {}\n}');
  });

  test("managed_zone follows the zone file from one call to the next", async () => {
    assert.deepEqual(await app.invoke("managed_zone"), {
      resolver: "public-dns",
      names: [],
      suffix: "",
    });
    await writeFile(
      zoneFile,
      zone({ b: "127.0.0.1:1", B: "127.0.0.1:2", a: "[::1]:3" }, "  .corp \t"),
    );
    assert.deepEqual(await app.invoke("managed_zone"), {
      resolver: "local-zone",
      names: ["B", "a", "b"],
      suffix: ".corp",
    });
    await writeFile(zoneFile, zone({}, ".corp"));
    assert.deepEqual(await app.invoke("managed_zone"), {
      resolver: "public-dns",
      names: [],
      suffix: "",
    });
  });
});

describe("the suffix override", () => {
  const zoneFile = path.join(zoneDir, "suffix-zone.json");
  const app = useProgram({
    env: {
      CORVALEN_MANAGED_ZONE_FILE: zoneFile,
      CORVALEN_MANAGED_SUFFIX: "  .override  ",
    },
  });

  test("wins over the zone's suffix, with or without a zone", async () => {
    await app.switchToWindow("main");
    assert.deepEqual(await app.invoke("managed_zone"), {
      resolver: "public-dns",
      names: [],
      suffix: ".override",
    });
    await writeFile(zoneFile, zone({ "chat.corp": "127.0.0.1:8443" }, ".corp"));
    assert.deepEqual(await app.invoke("managed_zone"), {
      resolver: "local-zone",
      names: ["chat.corp"],
      suffix: ".override",
    });
  });
});
