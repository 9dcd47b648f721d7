import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { TacticalZone } from "../../../base/tactical/model";
import { seriousViolations } from "../../../test/axe";
import { renderWithServices } from "../../../test/render";
import { offered } from "../../../test/select";
import { ZoneEditorStrip } from "./ZoneEditorStrip";
import { ZoneNode } from "./ZoneNode";

// jsdom has no pointer events; a mouse event carries the same keys and coordinates.
if (!("PointerEvent" in window))
  Object.assign(window, { PointerEvent: class extends MouseEvent {} });

const zone: TacticalZone = {
  id: "zone-1",
  revision: 3,
  label: "Alpha",
  shape: "polygon",
  areaType: "custom",
  x: 100,
  y: 100,
  width: 0,
  height: 0,
  radius: 50,
  sides: 7,
  points: [],
};

const freeform: TacticalZone = {
  ...zone,
  shape: "freeform",
  sides: 0,
  radius: 0,
  points: [0, 0, 40, 0, 40, 30, 0, 30],
  x: 0,
  y: 0,
  width: 40,
  height: 30,
};

function strip(readOnlyReason: string | null = null) {
  const props = {
    zone,
    readOnlyReason,
    onStep: vi.fn(),
    onRelease: vi.fn(),
    onDelete: vi.fn(),
    onClose: vi.fn(),
  };
  return { props, view: renderWithServices(<ZoneEditorStrip {...props} />) };
}

describe("the zone editor strip", () => {
  it("cycles through step, converts through release, and is axe-clean", async () => {
    const { props, view } = strip();
    expect(screen.getByTestId("zone-editor-strip").textContent).toContain(
      "Heptagon",
    );
    fireEvent.click(screen.getByRole("button", { name: "Next shape" }));
    expect(props.onStep.mock.calls[0]![0]).toMatchObject({
      shape: "polygon",
      sides: 8,
    });
    fireEvent.click(screen.getByRole("button", { name: "Previous shape" }));
    expect(props.onStep.mock.calls[1]![0]).toMatchObject({
      shape: "polygon",
      sides: 5,
    });
    fireEvent.click(screen.getByRole("button", { name: "Circle" }));
    expect(props.onRelease.mock.calls[0]![0]).toMatchObject({
      shape: "circle",
    });
    // A type off the list stays, offered first.
    const types = offered(screen.getByRole("combobox", { name: "Type" }));
    expect(types).toEqual([
      "custom",
      "attack",
      "danger",
      "rally",
      "staging",
      "extraction",
      "lz",
      "ao",
    ]);
    expect(screen.getByText("r 50")).toBeTruthy();
    expect(await seriousViolations(view.container)).toEqual([]);
  });

  it("commits a changed label trimmed, and Escape restores the stored one", () => {
    const { props } = strip();
    const input = screen.getByRole("textbox", {
      name: "Label",
    }) as HTMLInputElement;
    fireEvent.change(input, { target: { value: "  Bravo  " } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(props.onRelease).toHaveBeenCalledWith({ ...zone, label: "Bravo" });
    fireEvent.change(input, { target: { value: "Charlie" } });
    fireEvent.keyDown(input, { key: "Escape" });
    expect(input.value).toBe("Alpha");
    fireEvent.blur(input);
    expect(props.onRelease).toHaveBeenCalledTimes(1);
  });

  it("shows the read-only reason in place of delete", () => {
    strip("zone.editor.replay");
    expect(screen.getByText("Read only during replay.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Delete zone" })).toBeNull();
    expect(
      (screen.getByRole("button", { name: "Next shape" }) as HTMLButtonElement)
        .disabled,
    ).toBe(true);
  });
});

describe("the zone node", () => {
  it("names the zone and carries its shape", async () => {
    const view = renderWithServices(
      <ZoneNode zone={zone} selected editable={false} />,
    );
    const node = screen.getByRole("group", {
      name: "Zone Alpha, heptagon, selected, read only",
    });
    expect(node.getAttribute("data-zone-shape")).toBe("polygon");
    expect(node.getAttribute("data-zone-sides")).toBe("7");
    expect(await seriousViolations(view.container)).toEqual([]);
  });

  it("edits freeform corners: Alt+click removes one, a drag previews and commits on release", () => {
    const onRelease = vi.fn();
    const onPreview = vi.fn();
    renderWithServices(
      <ZoneNode
        zone={freeform}
        selected
        editable
        toBoard={(x, y) => ({ x, y })}
        onRelease={onRelease}
        onPreview={onPreview}
        onRemove={vi.fn()}
      />,
    );
    const corner = screen.getByRole("button", { name: "Vertex 3 of 4" });
    expect(corner.getAttribute("title")).toBe(
      "Drag to move · Alt+click to remove",
    );
    fireEvent.pointerDown(corner, { altKey: true });
    expect(onRelease.mock.calls[0]![0].points).toEqual([0, 0, 40, 0, 0, 30]);
    fireEvent.pointerDown(corner);
    fireEvent.pointerMove(corner, { clientX: 60, clientY: 50 });
    expect(onPreview.mock.calls[0]![0]).toMatchObject({
      width: 60,
      height: 50,
    });
    fireEvent.pointerUp(corner);
    expect(onRelease.mock.calls[1]![0].points).toEqual([
      0, 0, 40, 0, 60, 50, 0, 30,
    ]);
    // A press without movement only clears the preview.
    fireEvent.pointerDown(corner);
    fireEvent.pointerUp(corner);
    expect(onRelease).toHaveBeenCalledTimes(2);
    expect(onPreview).toHaveBeenLastCalledWith(null);
  });

  it.each([
    [
      "a corner dragged and let go leaves no preview behind",
      (corner: HTMLElement) => {
        fireEvent.pointerDown(corner);
        fireEvent.pointerMove(corner, { clientX: 60, clientY: 50 });
        fireEvent.pointerUp(corner);
        fireEvent.click(corner);
      },
      [0, 0, 40, 0, 60, 50, 0, 30],
    ],
    [
      "an Alt+click on a corner removes it, and its click adds no corner back",
      (corner: HTMLElement) => {
        fireEvent.pointerDown(corner, { altKey: true });
        fireEvent.pointerUp(corner, { altKey: true });
        fireEvent.click(corner, { altKey: true });
      },
      [0, 0, 40, 0, 0, 30],
    ],
  ])("%s", (_, gesture, points) => {
    const onRelease = vi.fn();
    const onPreview = vi.fn();
    renderWithServices(
      <ZoneNode
        zone={freeform}
        selected
        editable
        toBoard={(x, y) => ({ x, y })}
        onRelease={onRelease}
        onPreview={onPreview}
      />,
    );
    gesture(screen.getByRole("button", { name: "Vertex 3 of 4" }));
    expect(onRelease.mock.calls.map((c) => c[0].points)).toEqual([points]);
    if (onPreview.mock.calls.length > 0)
      expect(onPreview).toHaveBeenLastCalledWith(null);
  });
});
