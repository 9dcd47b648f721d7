// Settings and the workspace record through the page bridge, kept in the
// state directory across a restart.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, test } from "node:test";

import { startProgram, useProgram } from "./lib/harness.mjs";
import {
  emptyState,
  exists,
  pageStartDone,
  readState,
  statePath,
  writeState,
} from "./lib/local_state.mjs";

const compactBytes = (value) => Buffer.byteLength(JSON.stringify(value));

describe("settings commands", () => {
  const app = useProgram();

  test("an empty state directory answers the defaults and writes them once", async () => {
    await emptyState(app);
    const report = await app.invoke("get_settings_report");
    assert.equal(report.created, true);
    assert.equal(compactBytes(report.settings), 1854);
    assert.deepEqual(
      { ...report, settings: undefined },
      {
        settings: undefined,
        corruptBackup: null,
        migrated: false,
        created: true,
        restoredLastGood: false,
        readError: null,
      },
    );

    await emptyState(app);
    const settings = await app.invoke("get_settings");
    assert.equal(compactBytes(settings), 1854);
    assert.deepEqual(settings, report.settings);
    assert.ok(await exists(statePath(app, "settings.json")));
    // The file is there now, so the report no longer says it was created.
    assert.equal((await app.invoke("get_settings_report")).created, false);
  });

  test("a settings argument that cannot be read is refused and nothing is stored", async () => {
    const before = await readState(app, "settings.json");
    const refused = await app.invokeResult("update_settings", {
      settings: null,
    });
    assert.deepEqual(refused, {
      ok: false,
      reason:
        "invalid args `settings` for command `update_settings`: invalid type: null, expected struct Settings",
    });
    assert.deepEqual(await readState(app, "settings.json"), before);
  });
});

describe("a settings change", () => {
  test("survives a restart of the program", async (t) => {
    const stateDir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-"));
    const runs = [];
    t.after(async () => {
      for (const run of runs) await run.close();
      await rm(stateDir, { recursive: true, force: true });
    });
    const first = await startProgram({ stateDir });
    runs.push(first);
    await pageStartDone(first);
    const settings = await first.invoke("get_settings");
    const changed = {
      ...settings,
      theme: "light",
      sendOnEnter: !settings.sendOnEnter,
      afkMinutes: 25,
    };
    const stored = await first.invoke("update_settings", { settings: changed });
    assert.equal(stored.theme, "light");
    assert.equal(
      stored.themePreset,
      "warm-light",
      "the preset follows the theme",
    );
    assert.equal(stored.afkMinutes, 25);
    await first.close();

    const second = await startProgram({ stateDir });
    runs.push(second);
    assert.deepEqual(await second.invoke("get_settings"), stored);
    const report = await second.invoke("get_settings_report");
    assert.equal(report.created, false);
    assert.equal(report.migrated, false);
  });
});

describe("workspace commands", () => {
  const app = useProgram();

  test("a refused change names the field and leaves workspace.json as it was", async () => {
    await pageStartDone(app);
    const workspace = await app.invoke("get_workspace");
    assert.equal(workspace.name, "My Workspace");
    const before = await readState(app, "workspace.json");
    assert.deepEqual(await app.invokeResult("update_workspace", { name: "" }), {
      ok: false,
      reason: "name: required",
    });
    assert.deepEqual(await readState(app, "workspace.json"), before);

    const renamed = await app.invoke("update_workspace", {
      name: "Night Ops",
      icon: null,
    });
    assert.deepEqual(renamed, { ...workspace, name: "Night Ops" });
    assert.deepEqual(await app.invoke("get_workspace"), renamed);
  });

  test("a damaged workspace.json is reported and stays byte for byte", async () => {
    const damaged = Buffer.from('{"id": "wks_1", "name": ');
    await writeState(app, "workspace.json", damaged);
    for (const [name, args] of [
      ["get_workspace", {}],
      ["update_workspace", { name: "x" }],
    ]) {
      const result = await app.invokeResult(name, args);
      assert.equal(result.ok, false);
      assert.match(
        result.reason,
        /^The local workspace could not be loaded: .*workspace\.json.*\.$/s,
      );
    }
    assert.deepEqual(await readState(app, "workspace.json"), damaged);
  });
});
