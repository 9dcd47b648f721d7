import { describe, expect, it } from "vitest";
import { normalizeSnapshot, type TacticalSnapshot } from "../model";
import {
  type MissionTemplate,
  TEMPLATE_LIMITS,
  parse,
  templateFile,
  validate,
} from "./document";
import { exportBoard } from "./export";
import { instantiate } from "./instantiate";
import { BUILT_IN_FILES, checkLibrary, templateSummary } from "./library";
import { collectValues, describeStep, plan } from "./plan";

type Obj = Record<string, unknown>;

const doc = (extra: Partial<MissionTemplate> & Obj): MissionTemplate => ({
  templateVersion: 1,
  id: "tpl.t",
  name: "T",
  ...extra,
});

const builtIn = (file: string) =>
  BUILT_IN_FILES.find((f) => f.file === file)!.document as MissionTemplate;

describe("template library", () => {
  it("holds the three built-in documents, valid and sorted by name", () => {
    const { entries, problems } = checkLibrary(BUILT_IN_FILES);
    expect(problems).toEqual([]);
    expect(entries.map((e) => e.file)).toEqual([
      "convoy-escort.json",
      "search-and-rescue.json",
      "structure-fire.json",
    ]);
    expect(entries.map((e) => templateSummary(e.document))).toEqual([
      "3 units · 1 wing · 1 zone · 2 objectives · 1 order · 2 routes · 2 placeholders",
      "4 units · 2 wings · 2 zones · 3 objectives · 2 orders · 3 routes · 2 placeholders",
      "4 units · 2 zones · 2 objectives · 1 order · 1 route · 1 placeholder",
    ]);
    expect(templateSummary(doc({}))).toBe("empty template");
  });

  it("reports broken entries, leaves invalid ones out and keeps a duplicate id listed", () => {
    const { entries, problems } = checkLibrary([
      { file: "b.json", document: doc({ name: "Same" }) },
      { file: "a.json", document: doc({ name: "Same" }) },
      { file: "list.json", document: [] },
      { file: "bad.json", document: doc({ templateVersion: 2 }) },
    ]);
    expect(entries.map((e) => e.file)).toEqual(["a.json", "b.json"]);
    expect(problems).toEqual([
      "list.json: not a template: expected a JSON object",
      "bad.json: unsupported templateVersion 2",
      "b.json: duplicate template id tpl.t (also in a.json)",
    ]);
  });
});

describe("validate", () => {
  it.each<[string, Obj, string[]]>([
    [
      "version and identity",
      { templateVersion: 2, id: "" },
      ["unsupported templateVersion 2", "id and name are required"],
    ],
    [
      "placeholder kinds and use in texts",
      {
        placeholders: [
          { key: "n", kind: "number" },
          { key: "p", kind: "point" },
        ],
        briefing: "At {{where}}, near {{p}}",
        objectives: [{ label: "Hold {{hill}}" }],
      },
      [
        "placeholder n: unknown kind number",
        "briefing: placeholder {{where}} is not declared",
        "objective Hold {{hill}}: placeholder {{hill}} is not declared",
      ],
    ],
    [
      "points",
      {
        placeholders: [{ key: "name", kind: "text" }],
        units: [
          { callsign: "A", at: "at {{name}}" },
          { callsign: "B", at: "{{name}}" },
          { callsign: "C", at: "{{nowhere}}" },
        ],
        zones: [{ label: "Z", areaType: "ao", at: { x: 1 } }],
      },
      [
        "unit A: a point must be {x,y} or a single {{point-placeholder}}",
        "unit B: {{name}} is a text placeholder used as a point",
        "unit C: placeholder {{nowhere}} is not declared",
        "zone Z: unknown areaType ao",
        "zone Z: a point must be {x,y} or a single {{point-placeholder}}",
      ],
    ],
    [
      "refs",
      {
        wings: [
          { ref: "w", name: "W" },
          { ref: "w", name: "W2" },
        ],
        units: [
          { callsign: "A", at: { x: 0, y: 0 }, wingRef: "nope" },
          { ref: "A", callsign: "Z", at: { x: 0, y: 0 } },
        ],
        objectives: [
          { label: "O", assignWingRef: "w", assignUnitRef: "A" },
          { label: "P", assignWingRef: "x" },
          { label: "Q", assignUnitRef: "y" },
        ],
      },
      [
        "wings: duplicate ref w",
        "unit A: unknown wingRef nope",
        "units: duplicate ref A",
        "objective O: assign to a unit OR a wing, not both",
        "objective P: unknown wingRef x",
        "objective Q: unknown unitRef y",
      ],
    ],
    [
      "routes and phase",
      {
        routes: [
          {
            subject: { unitRef: "ghost" },
            kind: "sightseeing",
            waypoints: [{ x: 0, y: 0 }],
          },
          {
            subject: "mission",
            kind: "patrol",
            waypoints: [{ x: 0, y: 0 }, "{{p}}"],
          },
        ],
        startPhase: "lunch",
      },
      [
        "route 0: unknown kind sightseeing",
        "route 0: unknown unitRef ghost",
        "route 0: needs at least 2 waypoints",
        "route 1 wp 1: placeholder {{p}} is not declared",
        "unknown startPhase lunch",
      ],
    ],
    [
      "names that are not text",
      {
        placeholders: [{ key: { k: 1 }, kind: ["text"] }],
        wings: [
          { ref: 7, name: "W" },
          { ref: 7, name: "W2" },
        ],
        zones: [{ label: { x: 1 }, areaType: null, at: { x: 0, y: 0 } }],
        objectives: [{ label: 5, assignUnitRef: { id: "u" } }],
        startPhase: { p: "x".repeat(100) },
      },
      [
        'placeholder {"k":1}: unknown kind ["text"]',
        "wings: duplicate ref 7",
        'zone {"x":1}: unknown areaType null',
        'objective 5: unknown unitRef {"id":"u"}',
        `unknown startPhase {"p":"${"x".repeat(53)}…`,
      ],
    ],
    [
      // Counts over their limits are all that is said: nothing else is examined.
      "sizes",
      {
        templateVersion: 9,
        placeholders: Array.from({ length: 5000 }, (_, i) => ({
          key: `k${i}`,
          kind: "text",
        })),
        units: Array.from({ length: 10_000 }, (_, i) => ({
          callsign: `U${i % 3}`,
          at: "{{nope}}",
        })),
        routes: [
          {
            subject: "mission",
            kind: "patrol",
            waypoints: Array(201).fill({ x: 0, y: 0 }),
          },
        ],
      },
      [
        "too many placeholders: 5000 (at most 100)",
        "too many units: 10000 (at most 500)",
        "too many waypoints in route 0: 201 (at most 200)",
      ],
    ],
  ])("%s", (_, extra, errors) => {
    expect(validate(doc(extra)).errors).toEqual(errors);
  });

  it("takes a document at its limits", () => {
    const units = Array.from({ length: TEMPLATE_LIMITS.units }, (_, i) => ({
      callsign: `U${i}`,
      at: { x: i, y: 0 },
    }));
    expect(validate(doc({ units })).ok).toBe(true);
  });

  it("examines only the briefing and objective labels for text placeholders", () => {
    const d = doc({ name: "Op {{undeclared}}" });
    expect(validate(d)).toEqual({ ok: true, errors: [] });
    const p = plan(d, {});
    expect(p.ok && p.steps[0]).toEqual({
      kind: "createBoard",
      name: "Op {{undeclared}}",
    });
  });
});

describe("parse", () => {
  it.each<[string, string | null]>([
    ["{", "not valid JSON: "],
    ["[1]", "not a template: expected a JSON object"],
    ['{"templateVersion":1}', "id and name are required"],
    ['{"templateVersion":1,"id":"x","name":"X"}', null],
  ])("%s", (text, error) => {
    const result = parse(text);
    if (error === null) expect(result.ok).toBe(true);
    else expect(!result.ok && result.errors[0]).toContain(error);
  });
  it("refuses a text over its limit before reading it", () => {
    expect(parse(" ".repeat(TEMPLATE_LIMITS.characters + 1))).toEqual({
      ok: false,
      errors: ["too large: 1000001 characters (at most 1000000)"],
    });
  });
});

describe("plan", () => {
  it("turns the convoy template into its preview", () => {
    const result = plan(builtIn("convoy-escort.json"), {
      convoy: "  Blue Ox ",
      origin: { x: 40, y: 50 },
    });
    if (!result.ok) throw new Error(result.message);
    expect(result.steps.map(describeStep)).toEqual([
      "Create board “Convoy Escort — Blue Ox”",
      "Set the briefing (111 chars)",
      "Create wing “Escort”",
      "Create unit “ESC-1” at (40, 50) in wing escortWing",
      "Create unit “ESC-2” at (260, 80) in wing escortWing",
      "Create unit “LEAD-1” at (80, 180)",
      "Create rally zone “Rally” at (40, 50) 260×180",
      "Create objective “Convoy arrives intact” (P 1) → wing escortWing",
      "Create objective “Route scouted ahead of convoy” (P 2) → unit lead",
      "Issue order “Weapons hold unless engaged”",
      "Plot recon route (2 waypoints) for unit lead",
      "Plot supply route (2 waypoints) for the mission",
      "Start in phase “briefing”",
    ]);
  });

  it("writes a point value into texts as (x, y) and keeps unknown placeholders", () => {
    const d = doc({
      placeholders: [{ key: "p", kind: "point" }],
      units: [{ callsign: "HOLD {{p}} {{q}}", at: "{{p}}" }],
      startPhase: "planning",
    });
    const result = plan(d, { p: { x: 3, y: -4 } }, " Night op ");
    expect(result.ok && result.steps).toEqual([
      { kind: "createBoard", name: "Night op" },
      {
        kind: "createUnit",
        ref: "HOLD {{p}} {{q}}",
        callsign: "HOLD (3, -4) {{q}}",
        at: { x: 3, y: -4 },
        wingRef: null,
      },
    ]);
  });

  it.each<[string, MissionTemplate, Obj, string]>([
    [
      "an invalid document",
      doc({ templateVersion: 0, startPhase: "x" }),
      {},
      "invalid template: unsupported templateVersion 0; unknown startPhase x",
    ],
    [
      "a required value left blank",
      builtIn("structure-fire.json"),
      { address: "  " },
      "missing required placeholder: address",
    ],
    [
      "a point given as text",
      doc({
        placeholders: [{ key: "p", kind: "point" }],
        zones: [{ label: "Z", areaType: "rally", at: "{{p}}" }],
      }),
      { p: "north" },
      "zone Z: point placeholder {{p}} not supplied",
    ],
  ])("fails on %s", (_, d, values, message) => {
    expect(plan(d, values as never)).toEqual({ ok: false, message });
  });
});

describe("collectValues", () => {
  const placeholders = [
    { key: "name", kind: "text", required: true },
    { key: "at", kind: "point", required: true },
    { key: "extra", kind: "point" },
  ];
  it.each<[string, Obj, Obj, string[]]>([
    [
      "all given",
      { name: " A ", at: { x: "1", y: "-2.5" }, extra: { x: "", y: "" } },
      { name: "A", at: { x: 1, y: -2.5 } },
      [],
    ],
    [
      "blanks",
      { name: "  ", at: { x: "", y: " " } },
      {},
      ["{{name}}: a value is required", "{{at}}: a point is required"],
    ],
    [
      "half or wrong points",
      { name: "A", at: { x: "1", y: "" }, extra: { x: "a", y: "2" } },
      { name: "A" },
      [
        "{{at}}: both x and y must be numbers",
        "{{extra}}: both x and y must be numbers",
      ],
    ],
  ])("%s", (_, fields, values, problems) => {
    expect(collectValues(placeholders, fields as never)).toEqual({
      values,
      problems,
    });
  });
});

describe("instantiate", () => {
  function connection(refuse?: string) {
    const sent: [string, Obj][] = [];
    let n = 0;
    return {
      sent,
      request: async (method: string, args: Obj) => {
        sent.push([method, args]);
        if (method === refuse) return null;
        const id = `${method}-${++n}`;
        if (method === "createBoard") return { id, name: args.name };
        const key = {
          createUnit: "unit",
          createWing: "wing",
          createObjective: "objective",
        }[method as "createUnit"];
        return { op: key ? { [key]: { id } } : {} };
      },
    };
  }

  it("sends the steps in order, wiring the ids each creation returned", async () => {
    const c = connection();
    const p = plan(builtIn("search-and-rescue.json"), {
      subject: "Hiker",
      lkp: { x: 10, y: 20 },
    });
    if (!p.ok) throw new Error(p.message);
    const result = await instantiate(p.steps, c, () => "u");
    expect(result).toEqual({ ok: true, boardId: "createBoard-1" });
    expect(c.sent.map(([m]) => m)).toEqual([
      "createBoard",
      "setBriefing",
      "createWing",
      "createWing",
      "createUnit",
      "assignUnitWing",
      "createUnit",
      "assignUnitWing",
      "createUnit",
      "assignUnitWing",
      "createUnit",
      "createZone",
      "createZone",
      "createObjective",
      "assignObjective",
      "createObjective",
      "assignObjective",
      "createObjective",
      "assignObjective",
      "createOrder",
      "createOrder",
      "createRoute",
      "createRoute",
      "createRoute",
      "setPhase",
    ]);
    const find = (m: string, i = 0) => c.sent.filter(([x]) => x === m)[i][1];
    expect(find("assignUnitWing", 2)).toEqual({
      boardId: "createBoard-1",
      wingId: "createWing-4",
      unitId: "createUnit-9",
    });
    expect(find("assignObjective", 2)).toMatchObject({
      assignedUnitId: "createUnit-11",
    });
    expect(find("createZone")).toMatchObject({
      shape: "rect",
      x: 80,
      y: 260,
      width: 200,
    });
    const wingRoute = find("createRoute");
    expect(wingRoute).toMatchObject({
      unitId: "",
      wingId: "createWing-3",
      kind: "search",
      color: "",
    });
    expect((wingRoute.waypoints as Obj[])[0]).toEqual({
      id: "wp-u",
      x: 10,
      y: 20,
      label: "",
      type: "regular",
      status: "pending",
      notes: "",
      etaSeconds: null,
      completedBy: null,
      completedAt: null,
    });
    expect(find("createRoute", 1)).toMatchObject({ unitId: "createUnit-9" });
    expect(find("createRoute", 1)).not.toHaveProperty("wingId");
  });

  it.each([
    ["createBoard", "template instantiation failed at createBoard", null],
    [
      "createUnit",
      "template instantiation failed at createUnit DISPATCH",
      "createBoard-1",
    ],
    [
      "assignObjective",
      "template instantiation failed at assignObjective Contain the fire",
      "createBoard-1",
    ],
  ])("stops at a refused %s", async (refuse, message, boardId) => {
    const c = connection(refuse);
    const p = plan(builtIn("structure-fire.json"), { address: "1 Main St" });
    if (!p.ok) throw new Error(p.message);
    expect(await instantiate(p.steps, c)).toEqual({
      ok: false,
      message,
      boardId,
    });
    expect(c.sent.at(-1)?.[0]).toBe(refuse);
  });
});

describe("exportBoard", () => {
  const unit = (id: string, callsign: string, x: number, extra: Obj = {}) => ({
    id,
    callsign,
    x,
    y: 0,
    role: "member",
    status: "ready",
    ...extra,
  });
  const board = (lists: Obj, boardExtra: Obj = {}): TacticalSnapshot =>
    normalizeSnapshot({
      boardId: "b",
      seq: 1,
      board: { id: "b", name: "Night Raid!", phase: "planning", ...boardExtra },
      ...lists,
    })!;

  it("writes a sorted document with refs for repeated names", () => {
    const result = exportBoard(
      board(
        {
          wings: [
            { id: "w2", name: "Alpha", color: "#ff0000", memberIds: ["u2"] },
            {
              id: "w1",
              name: "Alpha",
              color: "#00ff00",
              memberIds: ["u1", "u2"],
            },
          ],
          units: [
            unit("u2", "A-1", 50),
            unit("u1", "A-1", 10),
            unit("u3", "B", 0),
          ],
          objectives: [
            { id: "o1", label: "Take", priority: 2, assignedWingId: "w2" },
            { id: "o2", label: "Hold", priority: 1, assignedUnitId: "u2" },
          ],
          orders: [
            { id: "r1", text: "Go" },
            { id: "r2", text: "Advance" },
          ],
          routes: [
            {
              id: "t1",
              unitId: "",
              wingId: "w1",
              kind: "patrol",
              waypoints: [
                { x: 1, y: 2 },
                { x: 3, y: 4 },
              ],
            },
            {
              id: "t2",
              unitId: "u3",
              kind: "recon",
              waypoints: [
                { x: 0, y: 0, type: "regular" },
                { x: 9, y: 9 },
              ],
            },
            {
              id: "t3",
              unitId: "",
              kind: "supply",
              waypoints: [
                { x: 5, y: 5 },
                { x: 6, y: 6 },
              ],
            },
          ],
        },
        { briefing: "Quiet.", phase: "enRoute" },
      ),
    );
    if (!result.ok) throw new Error(result.errors.join("\n"));
    expect(result.warnings).toEqual([]);
    const file = templateFile(result.document);
    expect(file.name).toBe("night-raid.json");
    expect(file.text.endsWith("}\n")).toBe(true);
    expect(JSON.parse(file.text)).toEqual({
      templateVersion: 1,
      id: "tpl.night-raid",
      name: "Night Raid!",
      briefing: "Quiet.",
      wings: [
        { ref: "Alpha", name: "Alpha", color: "#00ff00" },
        { ref: "Alpha#2", name: "Alpha", color: "#ff0000" },
      ],
      units: [
        { callsign: "A-1", at: { x: 10, y: 0 }, wingRef: "Alpha" },
        {
          ref: "A-1#2",
          callsign: "A-1",
          at: { x: 50, y: 0 },
          wingRef: "Alpha",
        },
        { callsign: "B", at: { x: 0, y: 0 } },
      ],
      objectives: [
        { label: "Hold", priority: 1, assignUnitRef: "A-1#2" },
        { label: "Take", priority: 2, assignWingRef: "Alpha#2" },
      ],
      orders: [{ text: "Advance" }, { text: "Go" }],
      routes: [
        {
          subject: "mission",
          kind: "supply",
          waypoints: [
            { x: 5, y: 5 },
            { x: 6, y: 6 },
          ],
        },
        {
          subject: { unitRef: "B" },
          kind: "recon",
          waypoints: [
            { x: 0, y: 0 },
            { x: 9, y: 9 },
          ],
        },
        {
          subject: { wingRef: "Alpha" },
          kind: "patrol",
          waypoints: [
            { x: 1, y: 2 },
            { x: 3, y: 4 },
          ],
        },
      ],
      startPhase: "enRoute",
    });
    expect(templateFile({ ...result.document, id: "" }).name).toBe(
      "template.json",
    );
    const untitled = exportBoard(board({}, { name: "!!" }));
    expect(untitled.ok && untitled.document.id).toBe("tpl.untitled");
  });

  it("carries on past runtime state with warnings", () => {
    const result = exportBoard(
      board({
        units: [unit("u1", "CMD", 0, { role: "commander", status: "engaged" })],
        routes: [
          {
            id: "t",
            unitId: "u1",
            kind: "escort",
            priority: 1,
            visibility: "wing",
            waypoints: [
              { x: 0, y: 0 },
              { x: 1, y: 1 },
            ],
          },
        ],
      }),
    );
    expect(result).toMatchObject({
      ok: true,
      warnings: [
        'unit CMD: role "commander" is not templatable in v1 (dropped)',
        'unit CMD: status "engaged" is runtime state (dropped)',
        "route unit:CMD (escort): priority 1 cannot be templated in v1 (instantiates at 3)",
        'route unit:CMD (escort): visibility "wing" cannot be templated in v1 (instantiates as "all")',
      ],
    });
  });

  it("refuses what a v1 template cannot hold", () => {
    const result = exportBoard(
      board({
        zones: [
          {
            id: "z1",
            label: "Ring",
            shape: "circle",
            areaType: "rally",
            radius: 40,
          },
          { id: "z2", label: "AO", shape: "rect", areaType: "ao" },
        ],
        objectives: [
          { id: "o", label: "Lost", priority: 1, assignedUnitId: "ghost" },
        ],
        routes: [
          {
            id: "t",
            unitId: "gone",
            kind: "movement",
            waypoints: [
              { x: 0, y: 0, label: "LZ", notes: "quiet", type: "rally" },
              { x: 1, y: 1 },
            ],
          },
        ],
      }),
    );
    expect(result).toEqual({
      ok: false,
      warnings: [],
      errors: [
        'zone Ring: shape "circle" is not representable in template v1 (rect only)',
        "objective Lost: assigned unit ghost is not on the board",
        "route mission (movement): owner unit gone is not on the board",
        'route mission (movement) wp 0: label "LZ" is not representable in template v1',
        "route mission (movement) wp 0: notes are not representable in template v1",
        'route mission (movement) wp 0: type "rally" is not representable in template v1',
        "zone AO: unknown areaType ao",
      ],
    });
  });

  it("gives back a board its own plan rebuilds", () => {
    const result = exportBoard(
      board({
        wings: [{ id: "w", name: "Blue", color: "#0000ff", memberIds: ["u"] }],
        units: [unit("u", "B-1", 5)],
        zones: [
          {
            id: "z",
            label: "LZ",
            shape: "rect",
            areaType: "extraction",
            x: 1,
            y: 2,
            width: 30,
            height: 40,
          },
        ],
      }),
    );
    if (!result.ok) throw new Error(result.errors.join("\n"));
    const p = parse(templateFile(result.document).text);
    if (!p.ok) throw new Error(p.errors.join("\n"));
    const steps = plan(p.document, {});
    expect(steps.ok && steps.steps.map(describeStep)).toEqual([
      "Create board “Night Raid!”",
      "Create wing “Blue”",
      "Create unit “B-1” at (5, 0) in wing Blue",
      "Create extraction zone “LZ” at (1, 2) 30×40",
    ]);
  });
});
