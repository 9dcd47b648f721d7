// The local profile through the page bridge.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { useProgram } from "./lib/harness.mjs";
import {
  emptyState,
  exists,
  readState,
  statePath,
} from "./lib/local_state.mjs";

describe("profile commands", () => {
  const app = useProgram();

  test("without a profile the push payload is refused and none is created", async () => {
    await emptyState(app);
    assert.deepEqual(await app.invokeResult("profile_push_payload", {}), {
      ok: false,
      reason: "no local profile to apply",
    });
    assert.equal(
      await app.invoke("profile_sync_plan", {
        server: "s",
        accountId: "a",
        remoteMarker: "m",
      }),
      null,
    );
    assert.equal(await exists(statePath(app, "profile.json")), false);
  });

  test("a stale expected revision is refused with both numbers and changes nothing", async () => {
    const profile = await app.invoke("get_profile");
    assert.equal(profile.displayName, "New User");
    const before = await readState(app, "profile.json");
    const stale = profile.revision + 3;
    assert.deepEqual(
      await app.invokeResult("update_profile", {
        displayName: "Vex",
        expectedRevision: stale,
      }),
      {
        ok: false,
        reason:
          `your profile changed elsewhere while you were editing (revision ${profile.revision}, ` +
          `you had ${stale}) \u2014 reopen it and try again`,
      },
    );
    assert.deepEqual(await readState(app, "profile.json"), before);
    assert.deepEqual(await app.invoke("get_profile"), profile);

    const renamed = await app.invoke("update_profile", {
      displayName: "Vex",
      expectedRevision: profile.revision,
    });
    assert.equal(renamed.displayName, "Vex");
    assert.equal(renamed.revision, profile.revision + 1);
  });
});
