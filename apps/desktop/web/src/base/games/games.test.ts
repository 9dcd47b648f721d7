import { describe, expect, it } from "vitest";
import { manualClock } from "../../test/env";
import type { RegisteredGame } from "../settings/record";
import {
  ActivityMemory,
  activityOf,
  addGame,
  cleanGames,
  communitySupport,
  gameIcon,
  shownGame,
} from "./games";
import { GamePoller, type DetectionState } from "./poller";

const game = (
  i: number,
  patch: Partial<RegisteredGame> = {},
): RegisteredGame => ({
  id: `game-${i}`,
  name: `Game ${i}`,
  exe: `game${i}.exe`,
  share: true,
  ...patch,
});

describe("adding a game", () => {
  const sc = {
    id: "star-citizen",
    name: "Star Citizen",
    exe: "StarCitizen.exe",
    share: true,
  };
  it.each([
    [
      "a pasted path keeps the file name",
      [],
      "Star Citizen",
      "C:\\Games\\StarCitizen\\Bin64\\StarCitizen.exe",
      sc,
    ],
    [
      "a forward-slash path too",
      [],
      "Star Citizen",
      "/opt/sc/StarCitizen.exe",
      sc,
    ],
    [
      "the accent becomes a separator",
      [],
      "Élite: Dangerous!",
      "EliteDangerous64.exe",
      {
        id: "e-lite-dangerous",
        name: "Élite: Dangerous!",
        exe: "EliteDangerous64.exe",
        share: true,
      },
    ],
    ["no name", [], "  ", "a.exe", "Give the game a name."],
    [
      "a name without letters or digits",
      [],
      "!!!",
      "abcd.exe",
      "Give the game a name.",
    ],
    [
      "not a program file",
      [],
      "X",
      "notes.txt",
      "Use the game's program file name, like StarCitizen.exe.",
    ],
    [
      "a colon in the file name",
      [],
      "X",
      "a:b.exe",
      "Use the game's program file name, like StarCitizen.exe.",
    ],
    [
      "32 already",
      Array.from({ length: 32 }, (_, i) => game(i)),
      "X",
      "xxxx.exe",
      "Up to 32 games can be registered.",
    ],
    [
      "the id exists",
      [game(1, { id: "star-citizen" })],
      "Star Citizen",
      "other.exe",
      "Star Citizen is already registered.",
    ],
    [
      "the program exists in another case",
      [game(1)],
      "Other",
      "GAME1.EXE",
      "GAME1.EXE is already registered.",
    ],
  ])("%s", (_n, games, name, exe, expected) => {
    const result = addGame(games as RegisteredGame[], name, exe);
    if (typeof expected === "string")
      expect(result).toEqual({ ok: false, error: expected });
    else {
      expect(result.ok && result.game).toEqual(expected);
      expect(result.ok && result.games).toHaveLength(games.length + 1);
    }
  });
});

describe("cleaning a stored list", () => {
  it("keeps valid unique entries, strips control characters and stops at 32", () => {
    expect(cleanGames("nope")).toEqual([]);
    const cleaned = cleanGames([
      { id: "a", name: " A\u0007\u0085\u009fb ", exe: "A.exe" },
      { id: "b", name: "B", exe: "a.EXE", share: false },
      { id: "a", name: "dup id", exe: "c.exe" },
      { id: "BAD", name: "x", exe: "d.exe" },
      { id: "e", name: "\u0001", exe: "e.exe" },
      { id: "f", name: "F", exe: "f.exe", share: false },
      ...Array.from({ length: 40 }, (_, i) => ({
        id: `g${i}`,
        name: "G",
        exe: `g${i}.exe`,
      })),
    ]);
    expect(cleaned.slice(0, 2)).toEqual([
      { id: "a", name: "Ab", exe: "A.exe", share: true },
      { id: "f", name: "F", exe: "f.exe", share: false },
    ]);
    expect(cleaned).toHaveLength(32);
  });
});

describe("the game shown and shared", () => {
  const games = [game(1), game(2), game(3, { share: false })];
  it("prefers the manual choice, then the chosen running game, then the first running", () => {
    expect(
      shownGame(games, ["game2.exe", "game1.exe"], null, null).shown?.id,
    ).toBe("game-1");
    expect(
      shownGame(games, ["game2.exe", "game1.exe"], null, "game-2").shown?.id,
    ).toBe("game-2");
    expect(shownGame(games, [], "game-3", null).shown?.id).toBe("game-3");
    expect(shownGame(games, [], "gone", null)).toEqual({
      running: [],
      shown: null,
      manual: null,
    });
  });
  it("shares only a shown game with its share flag while sharing runs", () => {
    expect(activityOf(games[0]!, true, false)).toEqual({
      gameId: "game-1",
      name: "Game 1",
    });
    expect(activityOf(games[0]!, true, true)).toBeNull();
    expect(activityOf(games[0]!, false, false)).toBeNull();
    expect(activityOf(games[2]!, true, false)).toBeNull();
    expect(communitySupport(true, ["presenceActivity"])).toBe("supported");
    expect(communitySupport(true, [])).toBe("unsupported");
    expect(communitySupport(false, ["presenceActivity"])).toBe("offline");
  });
  it("sends a changed activity once, again after a refusal, and afresh on a new connection", () => {
    const m = new ActivityMemory<string>();
    const a = { gameId: "g", name: "G" };
    expect(m.next("c1", null)).toBeNull();
    expect(m.next("c1", a)?.value).toEqual(a);
    expect(m.next("c1", a)).toBeNull();
    const cleared = m.next("c1", null);
    expect(cleared?.value).toBeNull();
    cleared!.undo();
    expect(m.next("c1", null)?.value).toBeNull();
    expect(m.next(null, a)).toBeNull();
    expect(m.next("c2", a)?.value).toEqual(a);
  });
  it("draws initials on a colour from the id", () => {
    expect(gameIcon("star-citizen", "Star Citizen", 20)).toMatchObject({
      initials: "SC",
      fontSize: 10,
    });
    expect(gameIcon("x", "elite", 10)).toMatchObject({
      initials: "EL",
      fontSize: 7,
    });
    expect(gameIcon("x", "", 10).initials).toBe("?");
    // "a" is 97: 97 mod 8 = 1.
    expect(gameIcon("a", "A", 10).colour).toBe("#7a4a12");
  });
});

describe("polling for running games", () => {
  function poller(
    answers: (() => Promise<{ running: string[]; elapsedUs: number }>)[],
  ) {
    const clock = manualClock(1000);
    const calls: number[] = [];
    const states: DetectionState[] = [];
    let stops = 0;
    const p = new GamePoller({
      running: () => {
        calls.push(clock.now());
        return (
          answers.shift() ??
          answers[0] ??
          (async () => ({ running: [], elapsedUs: 0 }))
        )();
      },
      stop: async () => void stops++,
      timers: clock,
      now: () => clock.now(),
      onChange: (_r, s) => states.push(s),
    });
    return { p, clock, calls, states, stops: () => stops };
  }
  const fail = (text: string) => () => Promise.reject(text);
  const ok = (running: string[]) => async () => ({ running, elapsedUs: 1500 });
  const flush = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  };

  it("waits 20, 40 and 60 s after failures and 10 s after a success", async () => {
    const t = poller([
      fail("boom"),
      fail("boom"),
      fail("boom"),
      ok(["a.exe"]),
      ok(["a.exe"]),
    ]);
    t.p.configure(true, ["a.exe"]);
    await flush();
    expect(t.states[0]!.state).toBe("checking");
    expect(t.p.state).toMatchObject({ state: "error", error: "boom" });
    for (const wait of [20_000, 40_000, 60_000, 10_000]) {
      t.clock.advance(wait - 1);
      await flush();
      const before = t.calls.length;
      t.clock.advance(1);
      await flush();
      expect(t.calls.length).toBe(before + 1);
    }
    expect(t.p.state).toMatchObject({
      state: "ok",
      lastCostUs: 1500,
      error: null,
    });
    expect(t.p.running).toEqual(["a.exe"]);
  });

  it("calls a missing command unavailable, and stops when turned off or empty", async () => {
    const t = poller([fail("unknown command x")]);
    // Off from the start: nothing changed, so the view is not told.
    t.p.configure(false, []);
    expect(t.states).toEqual([]);
    t.p.configure(true, ["a.exe"]);
    await flush();
    expect(t.p.state.state).toBe("unavailable");
    t.p.configure(false, ["a.exe"]);
    expect(t.p.state.state).toBe("off");
    expect(t.states.at(-1)!.state).toBe("off");
    expect(t.stops()).toBe(2);
    t.clock.advance(120_000);
    await flush();
    expect(t.calls).toHaveLength(1);
    t.p.configure(true, []);
    expect(t.calls).toHaveLength(1);
    expect(t.stops()).toBe(3);
  });
});
