import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { PacksClient } from "../../base/server/clients";
import { OpsError } from "../../base/server/errors";
import { renderWithServices } from "../../test/render";
import { fakeHooks } from "../../test/orgHooks";
import { PacksPage } from "./PacksPage";

const manifest = JSON.stringify({
  schema: "corvalen.pack/1",
  contents: { operations: [{ units: [1, 2, 3] }, { units: [1, 2] }] },
});

async function page() {
  const fake = fakeHooks((method) => {
    if (method === "packs.installs") return [];
    if (method === "packs.preview")
      return fake.calls.at(-1)!.params.manifest === "nope"
        ? new OpsError(400, "manifest is not valid JSON")
        : {
            packId: "fleet-night",
            version: "1.0.0",
            integrityOk: true,
            conflicts: [
              { key: "pack.conflict.qualification", args: { name: "Medic" } },
            ],
            creates: [{ kind: "operation", name: "Night run" }],
          };
    return null;
  });
  const client = new PacksClient(fake.hooks);
  renderWithServices(
    <PacksPage
      client={client}
      subscribe={fake.subscribe}
      online
      allowed
      nameOf={(id) => id}
      choices={() => ({ operations: [], knowledge: [], tracks: [], rules: [] })}
    />,
  );
  await fake.flush();
  return fake;
}

const paste = (text: string) =>
  fireEvent.change(screen.getByTestId("pack-manifest"), {
    target: { value: text },
  });

describe("the packs section", () => {
  it("counts the pasted manifest and installs only once its conflict is accepted", async () => {
    const fake = await page();
    paste(manifest);
    expect(screen.getByTestId("pack-counts").textContent).toBe(
      "2 operation · 5 unit",
    );
    fireEvent.click(screen.getByTestId("pack-preview"));
    await fake.flush();
    expect(screen.getByTestId("pack-conflict").textContent).toBe(
      "A qualification named “Medic” already exists.",
    );
    const install = screen.getByTestId("pack-install-now");
    expect(install).toHaveProperty("disabled", true);
    fireEvent.click(screen.getByTestId("pack-accept"));
    expect(install).toHaveProperty("disabled", false);
    fireEvent.click(install);
    await fake.flush();
    expect(
      fake.calls.find((c) => c.method === "packs.install")?.params,
    ).toEqual({ manifest, acceptConflicts: true });
    expect(screen.getByTestId("pack-manifest")).toHaveProperty("value", "");
  });

  it("previews text that is not JSON, without counts, and shows the server's answer", async () => {
    const fake = await page();
    paste("nope");
    expect(screen.queryByTestId("pack-counts")).toBeNull();
    fireEvent.click(screen.getByTestId("pack-preview"));
    await fake.flush();
    expect(screen.getByTestId("pack-error").textContent).toContain(
      "manifest is not valid JSON",
    );
  });
});

it("asks before uninstalling, counting what was edited locally, and the row button closes the question", async () => {
  const install = {
    id: "inst-1",
    name: "Night fleet",
    packId: "fleet-night",
    version: "1.0.0",
    status: "installed",
    created: [{}],
    localOverrides: [{}, {}],
  };
  const fake = fakeHooks((method) =>
    method === "packs.installs" ? [install] : null,
  );
  const client = new PacksClient(fake.hooks);
  renderWithServices(
    <PacksPage
      client={client}
      subscribe={fake.subscribe}
      online
      allowed
      nameOf={(id) => id}
      choices={() => ({ operations: [], knowledge: [], tracks: [], rules: [] })}
    />,
  );
  await fake.flush();
  fireEvent.click(screen.getByTestId("pack-uninstall"));
  await fake.flush();
  expect(screen.getByTestId("pack-uninstall-confirm").textContent).toContain(
    "2 locally edited objects are kept.",
  );
  fireEvent.click(screen.getByTestId("pack-uninstall"));
  expect(screen.queryByTestId("pack-uninstall-confirm")).toBeNull();
  fireEvent.click(screen.getByTestId("pack-uninstall"));
  await fake.flush();
  fireEvent.click(screen.getByTestId("pack-uninstall-yes"));
  await fake.flush();
  expect(
    fake.calls.find((c) => c.method === "packs.uninstall")?.params,
  ).toEqual({ id: "inst-1" });
});
