// @vitest-environment jsdom
// Two clients on one board of the test community server: real sign-in, real
// WebSockets, the server's own event stream and faults.
import { describe, expect, it, onTestFinished } from "vitest";
import {
  type CommunityServer,
  startCommunityServer,
} from "../../../../../../tests/community-server/index.mjs";
import { memoryStore } from "../env";
import { ServerConnection } from "../connection/connection";
import type { SocketFacade } from "../server/envelope";
import { sessionStore } from "../server/session";
import { globalClock } from "../../test/env";
import { attachTactical } from "./attach";
import { normalizeSnapshot } from "./model";
import type { TacticalStore } from "./store";

const BOARD = "board-live";

async function until(what: string, test: () => boolean): Promise<void> {
  const started = Date.now();
  while (!test()) {
    if (Date.now() - started > 10_000)
      throw new Error(`never happened: ${what}`);
    await new Promise((r) => setTimeout(r, 5));
  }
}

async function signedIn(server: CommunityServer, username: string) {
  const clock = globalClock();
  const connection = new ServerConnection({
    address: server.url,
    poster: {
      async post(path, body) {
        const response = await fetch(server.url + path, {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify(body),
        });
        return { status: response.status, json: await response.json() };
      },
    },
    socketFactory: () => {
      const ws = new WebSocket(server.wsUrl);
      const facade: SocketFacade = {
        send: (text) => ws.send(text),
        close: () => ws.close(),
        onopen: null,
        onmessage: null,
        onclose: null,
        onerror: null,
      };
      ws.onopen = () => facade.onopen?.();
      ws.onmessage = (e) => facade.onmessage?.(String(e.data));
      ws.onclose = () => facade.onclose?.();
      ws.onerror = (e) => facade.onerror?.(e);
      return facade;
    },
    sessionStore: sessionStore(memoryStore(), server.url),
    device: { name: "test", platform: "desktop" },
    timers: clock,
    now: clock.now,
    random: Math.random,
  });
  onTestFinished(() => connection.dispose());
  const tactical = attachTactical(connection, clock, clock.now);
  await connection.connect(username, "password1");
  await until(`${username} online`, () => connection.state === "online");
  expect(await tactical.loadTacticalBoard(BOARD)).not.toBeNull();
  return { connection, tactical };
}

async function twoOnOneBoard() {
  const server = await startCommunityServer({
    cleanup: onTestFinished,
    seed: {
      accounts: [
        { username: "ada", password: "password1" },
        { username: "bob", password: "password1" },
      ],
    },
  });
  server.seedBoard({
    id: BOARD,
    name: "Live",
    units: [{ id: "unit-a", callsign: "Anchor", x: 0, y: 0 }],
    wings: [{ id: "wing-a", name: "Alpha", color: "#22d3ee", memberIds: [] }],
  });
  const ada = await signedIn(server, "ada");
  const bob = await signedIn(server, "bob");
  return { server, ada, bob };
}

/** Both copies as the server holds the board, once its last event is in. */
async function expectInStep(
  server: CommunityServer,
  ...copies: TacticalStore[]
) {
  const held = normalizeSnapshot(server.tacticalSnapshot(BOARD))!;
  for (const copy of copies) {
    await until(
      "the last event",
      () => copy.tacticalBoard(BOARD)?.seq === held.seq,
    );
    expect(copy.tacticalBoard(BOARD)).toEqual(held);
  }
}

const resyncsBy = (server: CommunityServer, accountId: string) =>
  server
    .received()
    .requests.filter(
      (r) =>
        r.method === "commander.tactical.resync" && r.accountId === accountId,
    ).length;

describe("a board shared by two clients of the test community server", () => {
  it("keeps the watching client's copy equal to the server's through 200 changes", async () => {
    const { server, ada, bob } = await twoOnOneBoard();
    const t = ada.tactical;
    const b = { boardId: BOARD };
    const units: string[] = ["unit-a"];
    for (let i = 0; i < 200; i++) {
      const before = server.tacticalSnapshot(BOARD)!.seq;
      const unit = units[i % units.length];
      switch (i % 10) {
        case 0:
          units.push((await t.createUnit(BOARD, `U${i}`, i, i))!);
          break;
        case 1:
          await t.moveUnit(BOARD, unit, i * 3, i * 2);
          break;
        case 2:
          await t.send("createZone", {
            ...b,
            label: `Z${i}`,
            shape: "circle",
            areaType: "ao",
            x: i,
            y: i,
            radius: 10,
          });
          break;
        case 3: {
          const zone = t.tacticalBoard(BOARD)!.zones.at(-1)!;
          expect(await t.updateZone(BOARD, { ...zone, radius: i })).toBe(true);
          break;
        }
        case 4:
          await t.send("assignUnitWing", {
            ...b,
            wingId: "wing-a",
            unitId: units.at(-1),
          });
          break;
        case 5:
          await t.send("createConnection", {
            ...b,
            fromId: "unit-a",
            toId: units.at(-1),
          });
          break;
        case 6:
          await t.send("setPhase", {
            ...b,
            phase: i % 20 === 6 ? "enRoute" : "briefing",
          });
          break;
        case 7:
          await t.send("createOrder", { ...b, text: `order ${i}` });
          break;
        case 8:
          await t.send("startCountdown", {
            ...b,
            durationMs: 60_000,
            label: `T${i}`,
          });
          break;
        default:
          if (units.length > 2)
            await t.send("removeEntity", { ...b, id: units.splice(1, 1)[0] });
          else await t.send("startReadyCheck", { ...b, prompt: `ready ${i}` });
      }
      expect([i, server.tacticalSnapshot(BOARD)!.seq]).toEqual([i, before + 1]);
    }
    expect(t.getState().tacticalNotices).toEqual([]);
    await expectInStep(server, bob.tactical, ada.tactical);
    expect(resyncsBy(server, bob.connection.selfId())).toBe(0);
  });

  it("tells a remote unit move to the board's subscribers once and to the connection's not at all", async () => {
    const { ada, bob } = await twoOnOneBoard();
    // Opening the board ends with its working strokes: let that settle first.
    await until("bob's strokes", () =>
      bob.tactical.getState().tacticalWorkingStrokes.has(BOARD),
    );
    let board = 0;
    let connection = 0;
    onTestFinished(bob.tactical.subscribe(() => board++));
    onTestFinished(bob.connection.subscribe(() => connection++));
    await ada.tactical.moveUnit(BOARD, "unit-a", 120, 80);
    await until(
      "bob sees the move",
      () => bob.tactical.tacticalBoard(BOARD)?.units[0].x === 120,
    );
    // The connection tells its batch at the end of the turn: let it pass.
    await new Promise<void>((r) => queueMicrotask(r));
    expect({ board, connection }).toEqual({ board: 1, connection: 0 });
  });

  it("reloads once after the server skips a number, and the copies match again", async () => {
    const { server, ada, bob } = await twoOnOneBoard();
    await ada.tactical.send("createOrder", { boardId: BOARD, text: "before" });
    server.fault("skipSeq", { boardId: BOARD, count: 1 });
    await ada.tactical.send("createOrder", {
      boardId: BOARD,
      text: "skipped past",
    });
    for (let i = 0; i < 5; i++)
      await ada.tactical.send("createOrder", {
        boardId: BOARD,
        text: `after ${i}`,
      });
    await expectInStep(server, bob.tactical, ada.tactical);
    expect(resyncsBy(server, bob.connection.selfId())).toBe(1);
    expect(resyncsBy(server, ada.connection.selfId())).toBe(1);
  });

  it("reloads its boards when the link comes back after a drop", async () => {
    const { server, ada, bob } = await twoOnOneBoard();
    const bobId = bob.connection.selfId();
    const opened = ada.connection.callSocketGen;
    server.dropConnections();
    // Back or not yet, bob gets the change: in the reload or on the stream after it.
    await until("ada back", () => ada.connection.callSocketGen > opened);
    await ada.tactical.send("createOrder", {
      boardId: BOARD,
      text: "while away",
    });
    await until("bob reloaded", () => resyncsBy(server, bobId) === 1);
    await expectInStep(server, bob.tactical);
    expect(bob.tactical.tacticalBoard(BOARD)!.orders).toHaveLength(1);
  });
});
