import { describe, expect, it, vi } from "vitest";
import type { TacticalAuthority } from "../authority";
import { normalizeSnapshot, type TacticalSnapshot } from "../model";
import { registerBuiltinActions } from "./builtin";
import { menuTargets, objectsAt } from "./hit";
import {
  RADIAL_MARGIN,
  radialCentre,
  sectorAt,
  stepSlot,
  topRing,
  type RadialSlot,
} from "./radial";
import { ActionRegistry, normaliseHotkey } from "./registry";
import {
  keyboardAction,
  menuGroups,
  menuHeader,
  needsConfirmation,
  opensRadial,
  PALETTE_CONFIRM_MS,
  TacticalPalette,
} from "./surfaces";
import type { ActionContext, ActionTarget, TacticalAction } from "./types";

const wp = (id: string, x: number, y: number, status = "pending") => ({
  id,
  x,
  y,
  status,
  label: "",
  type: "regular",
});

const board = (): TacticalSnapshot =>
  normalizeSnapshot({
    board: { id: "b1", revision: 1 },
    units: [
      { id: "unit-a", callsign: "A", x: 0, y: 0, revision: 2, status: "ready" },
      {
        id: "unit-b",
        callsign: "B",
        x: 200,
        y: 0,
        revision: 2,
        status: "ready",
      },
      {
        id: "unit-c",
        callsign: "C",
        x: 400,
        y: 0,
        revision: 2,
        status: "ready",
      },
    ],
    routes: [
      {
        id: "route-1",
        unitId: "unit-a",
        kind: "movement",
        status: "moving",
        revision: 3,
        waypoints: [
          wp("wp-1", 0, 300, "complete"),
          wp("wp-2", 100, 300, "current"),
          wp("wp-3", 200, 300),
        ],
      },
    ],
    zones: [
      {
        id: "zone-1",
        revision: 5,
        shape: "rect",
        x: 50,
        y: 250,
        width: 100,
        height: 100,
        radius: 0,
        sides: 0,
        points: [],
        label: "Z",
        areaType: "staging",
      },
    ],
    connections: [
      {
        id: "link-1",
        fromId: "unit-a",
        toId: "unit-b",
        kind: "command",
        revision: 1,
      },
    ],
  })!;

function context(
  targets: ActionTarget[],
  patch: Partial<ActionContext> = {},
): ActionContext {
  return {
    boardId: "b1",
    snapshot: board(),
    targets,
    selectedUnitIds: [],
    canEdit: true,
    authority: null,
    connection: { send: vi.fn(async () => true) },
    ui: {},
    ...patch,
  };
}

function builtins() {
  const r = new ActionRegistry();
  registerBuiltinActions(r);
  return r;
}

const stub = (
  id: string,
  patch: Partial<TacticalAction> = {},
): TacticalAction => ({
  id,
  objectKinds: ["route"],
  label: id,
  group: "Extra",
  order: 1,
  isVisible: () => true,
  isEnabled: () => true,
  disabledReason: () => "",
  execute: () => ({ ok: true }),
  ...patch,
});

describe("the action registry", () => {
  it("lets a declared override replace a built-in, and drops an undeclared one with a warning", () => {
    const r = builtins();
    r.register("mine", () => [stub("route.remove", { label: "Scrap" })], {
      overrides: ["route.remove"],
    });
    expect(r.actions().find((a) => a.id === "route.remove")?.label).toBe(
      "Scrap",
    );
    expect(r.warnings).toContain(
      'action "route.remove" overridden by provider "mine"',
    );

    const plain = builtins();
    plain.register("other", () => [stub("route.remove", { label: "Scrap" })]);
    expect(plain.actions().find((a) => a.id === "route.remove")?.label).toBe(
      "Delete route",
    );
    expect(plain.warnings).toContain(
      'duplicate action id "route.remove" from provider "other" dropped (no override declared; owned by "builtin.route")',
    );
  });

  it("normalises hotkeys, and the later of two equal ones on a shared kind loses it", () => {
    expect(normaliseHotkey(" H + Shift ")).toBe("shift+h");
    expect(normaliseHotkey("z+shift+ctrl")).toBe("ctrl+shift+z");
    const r = new ActionRegistry();
    r.register("p1", () => [stub("x.first", { defaultHotkey: "Shift+H" })]);
    r.register("p2", () => [
      stub("x.second", { defaultHotkey: "h+shift" }),
      stub("x.zone", { defaultHotkey: "H+shift", objectKinds: ["zone"] }),
    ]);
    const hotkeys = Object.fromEntries(
      r.actions().map((a) => [a.id, a.defaultHotkey]),
    );
    expect(hotkeys).toEqual({
      "x.first": "shift+h",
      "x.second": undefined,
      "x.zone": "shift+h",
    });
    expect(r.warnings).toEqual([
      'hotkey "shift+h" on "x.second" suppressed (bound first by "x.first")',
    ]);
    // The built-ins hold no clash of their own.
    const b = builtins();
    b.actions();
    expect(b.warnings).toEqual([]);
  });

  it("offers only multi actions for a unit that is one of three selected", () => {
    const snapshot = board();
    const under = objectsAt(snapshot, { x: 210, y: 10 });
    const { targets, below } = menuTargets(
      under,
      { kind: "unit", id: "unit-b" },
      ["unit-a", "unit-b", "unit-c"],
    );
    expect(targets.map((t) => t.id)).toEqual(["unit-a", "unit-b", "unit-c"]);
    expect(below).toEqual([{ kind: "canvas", id: "b1" }]);
    const groups = builtins()
      .applicable(context(targets))
      .map((a) => a.action.group);
    expect([...new Set(groups)]).toEqual(["Status", "Role", "Danger"]);
  });

  it("explains every disabled action: replay, state, then capability", () => {
    const r = builtins();
    const route = [{ kind: "route", id: "route-1" } as const];
    const reason = (ctx: ActionContext, id: string) =>
      r.applicable(ctx).find((a) => a.action.id === id);
    expect(
      reason(context(route, { canEdit: false }), "route.hold"),
    ).toMatchObject({
      enabled: false,
      disabledReason: "Read-only during replay",
    });
    expect(reason(context(route), "route.kind.movement")).toMatchObject({
      enabled: false,
      disabledReason: "Already movement",
    });
    const observer: TacticalAuthority = {
      role: "observer",
      assignment: null,
      grants: [],
      capabilities: [],
      enforcement: "observe",
    };
    expect(
      reason(context(route, { authority: observer }), "route.hold"),
    ).toMatchObject({
      enabled: false,
      disabledReason:
        "Requires tactical.route.advance — role 'observer' does not hold 'tactical.route.advance'",
    });
    // Shown only while it makes sense.
    expect(reason(context(route), "route.resume")).toBeUndefined();
  });

  it("runs route steps with the right requests", async () => {
    const r = builtins();
    const ctx = context([{ kind: "route", id: "route-1" }]);
    const run = (id: string) =>
      r
        .actions()
        .find((a) => a.id === id)!
        .execute(ctx);
    await run("route.advanceWaypoint");
    await run("route.skipWaypoint");
    await run("route.rollBackWaypoint");
    expect(vi.mocked(ctx.connection.send).mock.calls).toEqual([
      ["advanceRoute", { boardId: "b1", id: "route-1", waypointId: "wp-2" }],
      [
        "setCurrentRouteWaypoint",
        { boardId: "b1", id: "route-1", waypointId: "wp-3" },
      ],
      [
        "setCurrentRouteWaypoint",
        { boardId: "b1", id: "route-1", waypointId: "wp-1" },
      ],
    ]);
    const gone = context([{ kind: "zone", id: "zone-9" }]);
    expect(
      await r
        .actions()
        .find((a) => a.id === "zone.shape.next")!
        .execute(gone),
    ).toEqual({ ok: false, message: "Zone not found" });
    const zone = context([{ kind: "zone", id: "zone-1" }]);
    expect(
      await r
        .actions()
        .find((a) => a.id === "zone.shape.next")!
        .execute(zone),
    ).toEqual({ ok: true, message: "Circle" });
    expect(vi.mocked(zone.connection.send).mock.calls[0]![1]).toMatchObject({
      shape: "circle",
      expectedRevision: 5,
    });
  });
});

describe("pointer hits", () => {
  it("lists what lies under a point nearest kinds first, ending with the board", () => {
    const s = board();
    expect(objectsAt(s, { x: 105, y: 305 }).map((t) => t.kind)).toEqual([
      "waypoint",
      "route",
      "zone",
      "canvas",
    ]);
    expect(objectsAt(s, { x: 150, y: 27 }).map((t) => t.kind)).toEqual([
      "connection",
      "canvas",
    ]);
    expect(objectsAt(s, { x: 150, y: 29 }).map((t) => t.kind)).toEqual([
      "canvas",
    ]);
  });
});

describe("confirmation per surface", () => {
  const r = builtins();
  const byId = (id: string) => r.actions().find((a) => a.id === id)!;
  it.each([
    ["route.remove", false, true, true, true],
    ["route.abort", false, false, true, false],
    ["waypoint.delete", false, false, true, false],
    ["route.hold", false, false, false, false],
  ])(
    "%s asks: keyboard %s, context %s, radial %s, palette %s",
    (id, keyboard, menu, radial, palette) => {
      const a = byId(id);
      expect([
        needsConfirmation(a, "keyboard"),
        needsConfirmation(a, "context"),
        needsConfirmation(a, "radial"),
        needsConfirmation(a, "palette"),
      ]).toEqual([keyboard, menu, radial, palette]);
    },
  );

  it("runs a destructive hotkey at once from the keyboard", () => {
    const list = r.applicable(context([{ kind: "route", id: "route-1" }]));
    const press = {
      key: "Delete",
      ctrlKey: false,
      metaKey: false,
      altKey: false,
      shiftKey: false,
    };
    expect(keyboardAction(press, [list])?.action.id).toBe("route.remove");
    expect(
      keyboardAction({ ...press, key: "H", shiftKey: true }, [list]),
    ).toBeNull();
    expect(keyboardAction({ ...press, key: "h" }, [list])?.action.id).toBe(
      "route.hold",
    );
    const canvas = r.applicable(context([{ kind: "canvas", id: "b1" }]));
    expect(
      keyboardAction({ ...press, key: "Z", ctrlKey: true, shiftKey: true }, [
        list,
        canvas,
      ])?.action.id,
    ).toBe("canvas.redo");
    expect(opensRadial({ ...press, key: "q" }, undefined, true)).toBe(true);
    expect(opensRadial({ ...press, key: "q" }, "off", true)).toBe(false);
    expect(
      opensRadial({ ...press, key: "q", shiftKey: true }, undefined, true),
    ).toBe(false);
  });

  it("groups the context menu by runs of group names", () => {
    const ctx = context([{ kind: "route", id: "route-1" }]);
    const groups = menuGroups(r.applicable(ctx)).map((g) => g.name);
    expect(groups).toEqual(["Execution", "Edit", "Set kind", "Danger"]);
    expect(menuHeader(ctx.targets)).toBe("Route");
    expect(
      menuHeader([
        { kind: "unit", id: "a" },
        { kind: "unit", id: "b" },
      ]),
    ).toBe("Unit · 2 selected");
  });

  it("asks the palette twice within 6000 ms on unchanged targets", async () => {
    let now = 1000;
    const palette = new TacticalPalette(r, () => now);
    const ctx = context([{ kind: "unit", id: "unit-a" }]);
    const item = () =>
      palette
        .items([{ scope: "selection", ctx }])
        .find((i) => i.id === "tactical:unit.remove@selection")!;
    expect(item()).toMatchObject({
      label: "Unit: Delete unit",
      hint: "run twice to confirm",
    });
    await item().run();
    expect(ctx.connection.send).not.toHaveBeenCalled();
    expect(item().label).toBe("Unit: Confirm: Delete unit?");
    // The unit moved meanwhile: the confirmation lapses.
    ctx.snapshot = {
      ...ctx.snapshot,
      units: ctx.snapshot.units.map((u) =>
        u.id === "unit-a" ? { ...u, revision: 9 } : u,
      ),
    };
    expect(item().label).toBe("Unit: Delete unit");
    await item().run();
    now += PALETTE_CONFIRM_MS;
    await item().run();
    expect(ctx.connection.send).toHaveBeenCalledWith("removeEntity", {
      boardId: "b1",
      id: "unit-a",
    });
    const canvas = palette.items([
      { scope: "canvas", ctx: context([{ kind: "canvas", id: "b1" }]) },
    ]);
    expect(
      canvas.find((i) => i.id === "tactical:canvas.ping@canvas"),
    ).toMatchObject({ enabled: false, hint: "unavailable — No position" });
    expect(
      canvas.find((i) => i.id === "tactical:canvas.undo@canvas")?.hint,
    ).toBe("ctrl+z");
  });
});

describe("the radial menu", () => {
  const r = builtins();
  const route = context([{ kind: "route", id: "route-1" }]);

  it("counts the route's Set kind slot as 14, disabled kinds included", () => {
    const ring = topRing(r, "route", r.applicable(route), 0);
    expect(
      ring.find((s) => s.kind === "group" && s.name === "Set kind"),
    ).toEqual({ kind: "group", name: "Set kind", count: 14 });
    expect(ring.at(-1)).toEqual({ kind: "gap" });
    expect(ring.map((s) => s.kind)).toEqual([
      "group",
      "group",
      "group",
      "action",
      "gap",
    ]);
  });

  it.each([
    [0, -50, 0],
    [50, 0, 1],
    [0, 50, 2],
    [-50, 0, 3],
    [35, -40, 0],
    [40, -35, 1],
    [-40, -35, 3],
    [10, 10, null],
  ])("picks the sector of (%i, %i) out of four: %s", (dx, dy, sector) => {
    expect(sectorAt(dx, dy, 4)).toBe(sector);
  });

  it.each([
    [
      { x: 5, y: 400 },
      { x: RADIAL_MARGIN, y: 400 },
    ],
    [
      { x: 995, y: 400 },
      { x: 1000 - RADIAL_MARGIN, y: 400 },
    ],
    [
      { x: 500, y: 3 },
      { x: 500, y: RADIAL_MARGIN },
    ],
    [
      { x: 500, y: 799 },
      { x: 500, y: 800 - RADIAL_MARGIN },
    ],
    [
      { x: 500, y: 400 },
      { x: 500, y: 400 },
    ],
  ])("keeps the centre %o inside the window at %o", (pointer, centre) => {
    expect(RADIAL_MARGIN).toBe(164);
    const c = radialCentre(pointer, { width: 1000, height: 800 });
    expect({ x: c.x, y: c.y }).toEqual(centre);
    expect(c.moved).toBe(pointer.x !== centre.x || pointer.y !== centre.y);
  });

  it("steps the keyboard highlight over gaps and disabled slots", () => {
    const enabled = {
      kind: "action",
      item: { action: r.actions()[0]!, enabled: true, disabledReason: "" },
    } as RadialSlot;
    const disabled = {
      kind: "action",
      item: { action: r.actions()[0]!, enabled: false, disabledReason: "x" },
    } as RadialSlot;
    const slots: RadialSlot[] = [
      { kind: "gap" },
      enabled,
      disabled,
      { kind: "below", count: 2 },
      { kind: "gap" },
    ];
    expect(stepSlot(slots, null, 1)).toBe(1);
    expect(stepSlot(slots, null, -1)).toBe(3);
    expect(stepSlot(slots, 1, 1)).toBe(3);
    expect(stepSlot(slots, 3, 1)).toBe(1);
  });
});
