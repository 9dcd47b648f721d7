import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { FakeHost } from "../../platform/host/fake";
import { manualClock, testEnv } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { chosenValue } from "../../test/select";
import { PATCHES, fakeCatalog } from "../../test/fakeCatalog";
import { HangarCard } from "./HangarCard";
import type { ProfilePort } from "./port";

type Obj = Record<string, unknown>;

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

const ASSET = {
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
};

function setup() {
  const clock = manualClock();
  const calls: { method: string; params: Obj }[] = [];
  const catalog = fakeCatalog((method) =>
    method === "catalog.patches"
      ? PATCHES
      : method === "catalog.providers"
        ? []
        : {
            hits: [
              {
                id: "ent-cat",
                name: "Caterpillar",
                kind: "ship",
                manufacturer: "Drake",
                summary: {
                  role: "Heavy Freight",
                  crewMin: 2,
                  crewMax: 4,
                  cargoCapacityScu: 576,
                },
                openConflicts: 0,
              },
            ],
            total: 1,
          },
  );
  const port = {
    online: true,
    definitions: [
      { id: "def-1", name: "Cutlass Black", manufacturer: "Drake" },
    ],
    catalog: catalog.source,
    async call(method: string, params: Obj) {
      calls.push({ method, params });
      if (method === "ops.assetDefinition.create")
        return { id: "def-9", ...params };
      return null;
    },
  } as unknown as ProfilePort;
  let reads = 0;
  renderWithServices(
    <HangarCard
      port={port}
      assets={[ASSET]}
      error={null}
      onChanged={async () => void (reads += 1)}
    />,
    new FakeHost(),
    testEnv({ clock }),
  );
  return { clock, calls, reads: () => reads };
}

describe("hangar", () => {
  it("asks before removing, then reads the list again", async () => {
    const { calls, reads } = setup();
    expect(screen.getByTestId("hangar-asset").textContent).toContain("CB-7");
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    expect(calls).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await flush();
    expect(calls).toEqual([
      { method: "ops.hangar.remove", params: { id: "own-1" } },
    ]);
    expect(reads()).toBe(1);
  });

  it("saves only with a definition; a new one from the catalogue is created and chosen", async () => {
    const { clock, calls } = setup();
    fireEvent.click(screen.getByTestId("hangar-add"));
    expect(
      (screen.getByTestId("hangar-save") as HTMLButtonElement).disabled,
    ).toBe(true);
    fireEvent.click(screen.getByTestId("hangar-new-definition"));
    await flush();
    fireEvent.change(screen.getByTestId("hangar-picker-query"), {
      target: { value: "cat" },
    });
    await act(async () => clock.advance(120));
    await flush();
    fireEvent.click(screen.getByTestId("hangar-picker-hit"));
    expect(
      (screen.getByTestId("hangar-def-name") as HTMLInputElement).value,
    ).toBe("Caterpillar");
    fireEvent.click(screen.getByTestId("hangar-def-create"));
    await flush();
    expect(calls[0]).toEqual({
      method: "ops.assetDefinition.create",
      params: {
        name: "Caterpillar",
        manufacturer: "Drake",
        kind: "ship",
        class: "Heavy Freight",
        crewMin: 2,
        crewMax: 4,
        cargoCapacity: 576,
        catalogEntityId: "ent-cat",
      },
    });
    expect(chosenValue(screen.getByTestId("hangar-form-definition"))).toBe(
      "def-9",
    );
    fireEvent.change(screen.getByTestId("hangar-form-nickname"), {
      target: { value: "  Big Cat " },
    });
    fireEvent.click(screen.getByTestId("hangar-save"));
    await flush();
    expect(calls[1]).toEqual({
      method: "ops.hangar.upsert",
      params: {
        definitionId: "def-9",
        nickname: "Big Cat",
        serial: "",
        visibility: "org",
        availability: "visible",
        status: "ready",
        loadout: "",
        notes: "",
      },
    });
    expect(screen.queryByTestId("hangar-form")).toBeNull();
  });
});
