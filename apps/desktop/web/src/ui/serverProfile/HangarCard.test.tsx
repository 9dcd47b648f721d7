import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { assetsFrom } from "../../base/serverProfile/hangar";
import { FakeHost } from "../../platform/host/fake";
import { manualClock, testEnv } from "../../test/env";
import { orgServer } from "../../test/orgServer";
import { profilePort } from "../../test/profilePort";
import { renderWithServices } from "../../test/render";
import { chosenValue } from "../../test/select";
import { HangarCard } from "./HangarCard";

const org = orgServer();

/** The card over the test server, for a member owning one damaged Cutlass. */
async function setup() {
  const s = org.server();
  s.seed({
    ops: {
      assetDefinitions: [
        { id: "def-1", name: "Cutlass Black", manufacturer: "Drake" },
      ],
    },
    hangar: {
      me: [
        {
          id: "own-1",
          definitionId: "def-1",
          definitionName: "Cutlass Black",
          nickname: "Mule",
          serial: "CB-7",
          visibility: "org",
          availability: "visible",
          status: "damaged",
          loadout: "",
          notes: "",
        },
      ],
    },
  });
  const me = await org.member("me");
  await me.connection.ops.load();
  const port = profilePort(me);
  const assets = assetsFrom(await port.call("ops.hangar.list", {}));
  const clock = manualClock();
  let reads = 0;
  renderWithServices(
    <HangarCard
      port={port}
      assets={assets}
      error={null}
      onChanged={async () => void (reads += 1)}
    />,
    new FakeHost(),
    testEnv({ clock }),
  );
  const writes = () =>
    me
      .requests()
      .filter(
        (r) =>
          /^ops\.(hangar|assetDefinition)\./.test(r.method) &&
          r.method !== "ops.hangar.list",
      );
  return { me, clock, writes, reads: () => reads };
}

describe("hangar", () => {
  it("asks before removing, then reads the list again", async () => {
    const { me, writes, reads } = await setup();
    expect(screen.getByTestId("hangar-asset").textContent).toContain("CB-7");
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    await me.arrived();
    expect(writes()).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(reads()).toBe(1));
    expect(writes()).toEqual([
      { method: "ops.hangar.remove", params: { id: "own-1" } },
    ]);
    expect(org.server().core.store.hangar.get("me")).toEqual([]);
  });

  it("saves only with a definition; a new one from the catalogue is created and chosen", async () => {
    const { clock, writes } = await setup();
    fireEvent.click(screen.getByTestId("hangar-add"));
    expect(
      (screen.getByTestId("hangar-save") as HTMLButtonElement).disabled,
    ).toBe(true);
    fireEvent.click(screen.getByTestId("hangar-new-definition"));
    // Searching starts once the catalogue is in: its attribution shows.
    await screen.findByText(/Wiki contributors/);
    fireEvent.change(screen.getByTestId("hangar-picker-query"), {
      target: { value: "cat" },
    });
    await act(async () => clock.advance(120));
    fireEvent.click(await screen.findByTestId("hangar-picker-hit"));
    expect(
      (screen.getByTestId("hangar-def-name") as HTMLInputElement).value,
    ).toBe("Caterpillar");
    fireEvent.click(screen.getByTestId("hangar-def-create"));
    await waitFor(() => expect(writes()).toHaveLength(1));
    expect(writes()[0]).toEqual({
      method: "ops.assetDefinition.create",
      params: {
        name: "Caterpillar",
        manufacturer: "Drake Interplanetary",
        kind: "ship",
        class: "Heavy Freight",
        crewMin: 2,
        crewMax: 4,
        cargoCapacity: 576,
        catalogEntityId: "ent-caterpillar",
      },
    });
    const assetDefinitions = org.server().opsSnapshot().assetDefinitions as {
      id: string;
      name: string;
    }[];
    const created = assetDefinitions.find((d) => d.name === "Caterpillar")!;
    await waitFor(() =>
      expect(chosenValue(screen.getByTestId("hangar-form-definition"))).toBe(
        created.id,
      ),
    );
    fireEvent.change(screen.getByTestId("hangar-form-nickname"), {
      target: { value: "  Big Cat " },
    });
    fireEvent.click(screen.getByTestId("hangar-save"));
    await waitFor(() => expect(screen.queryByTestId("hangar-form")).toBeNull());
    expect(writes()[1]).toEqual({
      method: "ops.hangar.upsert",
      params: {
        definitionId: created.id,
        nickname: "Big Cat",
        serial: "",
        visibility: "org",
        availability: "visible",
        status: "ready",
        loadout: "",
        notes: "",
      },
    });
  });
});
