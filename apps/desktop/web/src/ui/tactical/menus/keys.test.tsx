import { act, fireEvent } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { memoryStore } from "../../../base/env";
import { Keybinds } from "../../../base/keybinds/keybinds";
import { registerBuiltinActions } from "../../../base/tactical/actions/builtin";
import { ActionRegistry } from "../../../base/tactical/actions/registry";
import type { ActionContext } from "../../../base/tactical/actions/types";
import {
  normalizeSnapshot,
  type TacticalZone,
} from "../../../base/tactical/model";
import { ZoneEditBuffer } from "../../../base/tactical/zones/buffer";
import { renderWithServices } from "../../../test/render";
import { KeybindsContext } from "../../keybinds/context";
import {
  type ActionKeysOptions,
  useTacticalActionKeys,
  useZoneKeys,
} from "./useTacticalKeys";

const zone: TacticalZone = {
  id: "zone-1",
  revision: 7,
  label: "Z",
  shape: "rect",
  areaType: "ao",
  x: 0,
  y: 0,
  width: 100,
  height: 100,
  radius: 0,
  sides: 0,
  points: [],
};

function ZoneKeys(props: {
  buffer: ZoneEditBuffer;
  editable: boolean;
  onDeselect(): void;
  onRemove(): void;
}) {
  useZoneKeys({ zone, blocked: false, ...props });
  return <input aria-label="field" />;
}

describe("the board's keys", () => {
  it("edit the selected zone through the buffer: one update for a burst of keys", async () => {
    let fire = () => {};
    const commit = vi.fn(async () => true);
    const buffer = new ZoneEditBuffer({
      commit,
      liveRevision: () => 8,
      preview: () => {},
      setTimeout: (fn) => ((fire = fn), 1),
      clearTimeout: () => {},
    });
    const onDeselect = vi.fn();
    const onRemove = vi.fn();
    const view = renderWithServices(
      <KeybindsContext.Provider value={new Keybinds(memoryStore())}>
        <ZoneKeys
          buffer={buffer}
          editable
          onDeselect={onDeselect}
          onRemove={onRemove}
        />
      </KeybindsContext.Provider>,
    );
    fireEvent.keyDown(window, { key: "ArrowRight", shiftKey: true });
    fireEvent.keyDown(window, { key: "ArrowRight", shiftKey: true });
    fireEvent.keyDown(window, { key: "ArrowUp", ctrlKey: true });
    // A plain key typed into a field is the field's.
    fireEvent.keyDown(view.getByRole("textbox"), { key: "ArrowRight" });
    expect(commit).not.toHaveBeenCalled();
    await act(async () => fire());
    expect(commit).toHaveBeenCalledTimes(1);
    const [sent, expected] = commit.mock.calls[0] as unknown as [
      TacticalZone,
      number,
    ];
    expect(expected).toBe(7);
    expect(sent.width).toBeCloseTo(110, 9);
    expect(sent.x + sent.width / 2).toBeCloseTo(82, 9);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onDeselect).toHaveBeenCalled();
    fireEvent.keyDown(window, { key: "Delete" });
    expect(onRemove).toHaveBeenCalled();
  });

  it("run a hotkey at once and open the radial menu on its key", async () => {
    const registry = new ActionRegistry();
    registerBuiltinActions(registry);
    const send = vi.fn(async () => true);
    const snapshot = normalizeSnapshot({
      board: { id: "b1" },
      routes: [
        {
          id: "route-1",
          kind: "movement",
          status: "moving",
          revision: 1,
          waypoints: [],
        },
      ],
    })!;
    const base = {
      boardId: "b1",
      snapshot,
      selectedUnitIds: [],
      canEdit: true,
      authority: null,
      connection: { send },
      ui: {},
    };
    const selection: ActionContext = {
      ...base,
      targets: [{ kind: "route", id: "route-1" }],
    };
    const openRadial = vi.fn();
    function Keys(props: ActionKeysOptions) {
      useTacticalActionKeys(props);
      return null;
    }
    renderWithServices(
      <Keys
        registry={registry}
        selection={selection}
        canvas={{ ...base, targets: [{ kind: "canvas", id: "b1" }] }}
        enabled
        openRadial={openRadial}
      />,
    );
    await act(async () => fireEvent.keyDown(window, { key: "h" }));
    expect(send).toHaveBeenCalledWith("setRouteStatus", {
      boardId: "b1",
      id: "route-1",
      status: "holding",
    });
    await act(async () => fireEvent.keyDown(window, { key: "Delete" }));
    expect(send).toHaveBeenCalledWith("removeRoute", {
      boardId: "b1",
      id: "route-1",
    });
    fireEvent.keyDown(window, { key: "q" });
    expect(openRadial).toHaveBeenCalledWith(selection);
  });
});
