import { fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderWithServices } from "../../test/render";
import { type Member, orgServer } from "../../test/orgServer";
import { PacksPage } from "./PacksPage";

const org = orgServer();
const manifest = JSON.stringify({
  schema: "corvalen.pack/1",
  id: "fleet-night",
  version: "1.0.0",
  contents: {
    qualifications: [{ name: "Medic" }],
    operations: [
      {
        name: "Night run",
        units: [{ name: "A" }, { name: "B" }, { name: "C" }],
      },
      { name: "Day run", units: [{ name: "D" }, { name: "E" }] },
    ],
  },
});

async function page(before: (me: Member) => Promise<void> = async () => {}) {
  org.server().seed({
    ops: { qualifications: [{ id: "q-medic", name: "Medic" }] },
  });
  const me = await org.member("ada", ["manageOperations"]);
  await before(me);
  renderWithServices(
    <PacksPage
      client={me.connection.packs}
      subscribe={(l) => me.connection.subscribe(l)}
      online
      allowed
      nameOf={(id) => id}
      choices={() => ({ operations: [], knowledge: [], tracks: [], rules: [] })}
    />,
  );
  return me;
}

const paste = (text: string) =>
  fireEvent.change(screen.getByTestId("pack-manifest"), {
    target: { value: text },
  });

describe("the packs section", () => {
  it("counts the pasted manifest and installs only once its conflict is accepted", async () => {
    const me = await page();
    paste(manifest);
    expect(screen.getByTestId("pack-counts").textContent).toBe(
      "1 qualification · 2 operation · 5 unit",
    );
    fireEvent.click(screen.getByTestId("pack-preview"));
    expect((await screen.findByTestId("pack-conflict")).textContent).toBe(
      "A qualification named “Medic” already exists.",
    );
    const install = screen.getByTestId("pack-install-now");
    expect(install).toHaveProperty("disabled", true);
    fireEvent.click(screen.getByTestId("pack-accept"));
    expect(install).toHaveProperty("disabled", false);
    fireEvent.click(install);
    await waitFor(() =>
      expect(screen.getByTestId("pack-manifest")).toHaveProperty("value", ""),
    );
    expect(me.requests("packs.install").map((c) => c.params)).toEqual([
      { manifest, acceptConflicts: true },
    ]);
  });

  it("previews text that is not JSON, without counts, and shows the server's answer", async () => {
    await page();
    paste("nope");
    expect(screen.queryByTestId("pack-counts")).toBeNull();
    fireEvent.click(screen.getByTestId("pack-preview"));
    expect((await screen.findByTestId("pack-error")).textContent).toContain(
      "manifest is not valid JSON",
    );
  });
});

it("asks before uninstalling, counting what was edited locally, and the row button closes the question", async () => {
  // The server records no local edits of a pack's objects; the list with
  // two of them is made by hand, over a real install it is checked against.
  let installed = "";
  const me = await page(async (me) => {
    const real = (await me.connection.core.request("packs.install", {
      manifest,
      acceptConflicts: true,
    })) as { id: string };
    installed = real.id;
    await org.madeAnswer(me, "packs.installs", null, [
      {
        id: real.id,
        name: "Night fleet",
        packId: "fleet-night",
        version: "1.0.0",
        status: "installed",
        created: [{}],
        localOverrides: [{}, {}],
      },
    ]);
    await me.connection.packs.load();
  });
  fireEvent.click(await screen.findByTestId("pack-uninstall"));
  expect(
    (await screen.findByTestId("pack-uninstall-confirm")).textContent,
  ).toContain("2 locally edited objects are kept.");
  fireEvent.click(screen.getByTestId("pack-uninstall"));
  expect(screen.queryByTestId("pack-uninstall-confirm")).toBeNull();
  fireEvent.click(screen.getByTestId("pack-uninstall"));
  fireEvent.click(await screen.findByTestId("pack-uninstall-yes"));
  await waitFor(() =>
    expect(me.requests("packs.uninstall").map((c) => c.params)).toEqual([
      { id: installed },
    ]),
  );
});
