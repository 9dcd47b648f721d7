import { fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { normalizeSnapshot } from "../../../base/tactical/model";
import { renderWithServices } from "../../../test/render";
import { type TemplateFiles, TemplatesDialog } from "./TemplatesDialog";

function open(files: Partial<TemplateFiles> = {}, boardName = "Ops") {
  const request = vi.fn(async () => null);
  const saveFile = vi.fn(async () => ({ state: "saved" as const }));
  const onCreated = vi.fn();
  renderWithServices(
    <TemplatesDialog
      connection={{ request }}
      files={{ chooseFile: async () => null, saveFile, ...files }}
      snapshot={normalizeSnapshot({
        boardId: "b",
        seq: 1,
        board: { id: "b", name: boardName },
        units: [
          {
            id: "u",
            callsign: "CMD",
            x: 0,
            y: 0,
            role: "commander",
            status: "ready",
          },
        ],
      })}
      onCreated={onCreated}
      onClose={() => {}}
    />,
  );
  return { request, saveFile, onCreated };
}

const create = () => screen.getByRole("button", { name: "Create board" });

describe("the mission templates dialog", () => {
  it("previews only clean values, and any change takes the plan back", () => {
    open();
    fireEvent.click(screen.getByText("Structure Fire — {{address}}"));
    expect(screen.getByText("structure-fire.json · built-in")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Preview" }));
    expect(screen.getByRole("alert").textContent).toBe(
      "Fix before instantiating:{{address}}: a value is required",
    );
    expect(create()).toHaveProperty("disabled", true);

    const address = document.querySelector<HTMLInputElement>(
      '[data-key="address"]',
    )!;
    fireEvent.change(address, { target: { value: "1 Main St" } });
    fireEvent.click(screen.getByRole("button", { name: "Preview" }));
    expect(screen.getByText("12 steps:")).toBeTruthy();
    expect(create()).toHaveProperty("disabled", false);

    fireEvent.change(address, { target: { value: "2 Main St" } });
    expect(screen.queryByText("12 steps:")).toBeNull();
    expect(create().title).toBe(
      "Run Preview first — instantiate is enabled once the plan previews cleanly",
    );
  });

  it("reports a run the server stopped, and keeps the dialog open", async () => {
    const { request, onCreated } = open();
    fireEvent.click(screen.getByText("Structure Fire — {{address}}"));
    fireEvent.change(document.querySelector('[data-key="address"]')!, {
      target: { value: "1 Main St" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Preview" }));
    fireEvent.click(create());
    await screen.findByText("template instantiation failed at createBoard");
    expect(screen.getByText("Instantiation failed:")).toBeTruthy();
    expect(request).toHaveBeenCalledTimes(1);
    expect(onCreated).not.toHaveBeenCalled();
  });

  it("saves the open board as a file and lists what did not carry over", async () => {
    const { saveFile } = open({}, "Night Raid");
    fireEvent.click(screen.getByRole("button", { name: "Export this board" }));
    await screen.findByText("Downloaded night-raid.json.");
    expect(saveFile).toHaveBeenCalledWith(
      "night-raid.json",
      expect.stringMatching(/^\{\n {2}"templateVersion": 1,[^]*\}\n$/),
    );
    expect(document.querySelector(".cv-tpl-warning")?.textContent).toBe(
      'Not carried into the template:unit CMD: role "commander" is not templatable in v1 (dropped)',
    );
  });

  it("names the file the user saved, not the one offered", async () => {
    open({
      saveFile: async () => ({ state: "saved", name: "raid v2.json" }),
    });
    fireEvent.click(screen.getByRole("button", { name: "Export this board" }));
    await screen.findByText("Downloaded raid v2.json.");
  });

  it("turns a hostile file away at once and stays open", async () => {
    const hostile = JSON.stringify({
      templateVersion: 1,
      id: "tpl.x",
      name: "X",
      placeholders: Array.from({ length: 5000 }, (_, i) => ({
        key: `k${i}`,
        kind: "text",
      })),
      units: Array.from({ length: 10_000 }, (_, i) => ({
        callsign: `U${i}`,
        at: { x: i, y: 0 },
      })),
    });
    open({ chooseFile: async () => ({ name: "x.json", text: hostile }) });
    fireEvent.click(
      screen.getByRole("button", { name: "Load template file…" }),
    );
    await waitFor(() =>
      expect(screen.getByRole("alert").textContent).toBe(
        "This file is not a valid template:" +
          "too many placeholders: 5000 (at most 100)" +
          "too many units: 10000 (at most 500)",
      ),
    );
    expect(screen.getByTestId("templates-dialog")).toBeTruthy();
    expect(document.querySelectorAll('[data-testid="tpl-text"]')).toHaveLength(
      0,
    );
  });

  it("shows why a loaded file is no template", async () => {
    open({ chooseFile: async () => ({ name: "x.json", text: "[]" }) });
    fireEvent.click(
      screen.getByRole("button", { name: "Load template file…" }),
    );
    await waitFor(() =>
      expect(screen.getByRole("alert").textContent).toBe(
        "This file is not a valid template:not a template: expected a JSON object",
      ),
    );
  });
});
