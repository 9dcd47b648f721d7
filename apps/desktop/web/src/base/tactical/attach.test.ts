// A board store joined to a server connection over a scripted socket: the
// frames of one read arrive back to back, as a busy page takes them.
import { describe, expect, it } from "vitest";
import { flush, online } from "../../test/connection";
import { attachTactical } from "./attach";

const P = "commander.tactical.";

const snapshot = (seq: number, callsign = "Alpha") => ({
  boardId: "b1",
  seq,
  board: { id: "b1", name: "B", revision: 1 },
  units: [{ id: "u1", callsign, x: 0, y: 0, revision: seq }],
});

async function joined() {
  const t = await online();
  const tactical = attachTactical(t.conn, t.clock, t.clock.now);
  const renamed = (seq: number, callsign: string) =>
    t.event({
      type: "tacticalEvent",
      event: {
        boardId: "b1",
        seq,
        at: "t",
        op: {
          type: "upsertUnit",
          unit: { id: "u1", callsign, x: 0, y: 0, revision: seq },
        },
      },
    });
  const drawn = () => {
    const copy = tactical.tacticalBoard("b1");
    return copy && { seq: copy.seq, callsign: copy.units[0]?.callsign };
  };
  /** The socket drops and the client is welcomed on a new one. */
  const relink = () => {
    t.net.current.drop();
    t.clock.advance(1000);
    t.welcome();
  };
  const loaded = async () => {
    const loading = tactical.loadTacticalBoard("b1");
    t.answer(P + "snapshot", snapshot(4));
    await loading;
  };
  return { t, tactical, renamed, drawn, relink, loaded };
}

type Joined = Awaited<ReturnType<typeof joined>>;

describe("a board copy and the frames read with its answer", () => {
  // Each case readies the board, then puts the answer on the wire.
  it.each<[string, (j: Joined) => Promise<unknown>, (j: Joined) => unknown]>([
    [
      "the first load",
      async () => {},
      (j) => {
        const loading = j.tactical.loadTacticalBoard("b1");
        j.t.answer(P + "snapshot", snapshot(4));
        return loading;
      },
    ],
    [
      "the reload after the link comes back",
      async (j) => {
        await j.loaded();
        j.relink();
      },
      (j) => j.t.answer(P + "resync", snapshot(4)),
    ],
  ])(
    "keeps the change that followed the answer on the wire, after %s",
    async (_, ready, answer) => {
      const j = await joined();
      await ready(j);
      const answered = answer(j);
      // Read in the same go as the answer, before its promise settles.
      j.renamed(5, "Renamed");
      await answered;
      await flush();
      expect(j.drawn()).toEqual({ seq: 5, callsign: "Renamed" });
    },
  );

  it("reloads after a drop and return that fit in one batch of events", async () => {
    const j = await joined();
    await j.loaded();
    // An event opens a batch; the link drops and is back before it is told.
    j.renamed(5, "Five");
    j.relink();
    await flush();
    expect(j.t.requests()).toContain(P + "resync");
    // What changed while the link was down comes with the reload.
    j.t.answer(P + "resync", snapshot(8, "Missed"));
    await flush();
    expect(j.drawn()).toEqual({ seq: 8, callsign: "Missed" });
  });
});
