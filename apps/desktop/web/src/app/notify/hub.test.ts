import { describe, expect, it, vi } from "vitest";
import { CATALOGUES } from "../../base/i18n/catalogues";
import { Translator } from "../../base/i18n/translator";
import { normalizePageSettings } from "../../base/settings/normalize";
import type { ServerConnection } from "../../base/connection/connection";
import { manualClock } from "../../test/env";
import { NotifyHub } from "./hub";

function fakeConnection(orders: Record<string, unknown>[]) {
  const listeners = new Set<() => void>();
  const conn = {
    ops: { loaded: true, generation: 1, data: { orders } },
    dock: { loaded: false, data: null as unknown },
    state: "online",
    onMessage: null as null | ((m: unknown) => void),
    selfId: () => "me",
    displayNameOf: (id: string) => (id === "cmd" ? "Vesper" : id),
    snapshot: () => ({ state: conn.state }),
    subscribe: (l: () => void) => (listeners.add(l), () => listeners.delete(l)),
    emit: () => listeners.forEach((l) => l()),
  };
  return conn;
}

function hub(settings = {}, streamer = false) {
  const clock = manualClock(Date.UTC(2026, 11, 13, 12));
  const said: string[] = [];
  let cancels = 0;
  const sent: { title: string; body: string }[] = [];
  const h = new NotifyHub({
    clock,
    translator: new Translator(CATALOGUES, {
      systemLanguages: () => ["en"],
      now: clock.now,
    }),
    notifications: {
      isPermissionGranted: async () => true,
      requestPermission: async () => "granted",
      send: async (m) => void sent.push(m),
    },
    settings: normalizePageSettings({ orderSpeech: true, ...settings }),
    streamer: () => streamer,
    focused: () => false,
    speech: {
      voices: () => [{ uri: "v", name: "V", lang: "en" }],
      speak: (text) => void said.push(text),
      cancel: () => void cancels++,
    },
  });
  return { h, said, sent, clock, cancels: () => cancels };
}

/** The user's voice as the hub sees it, with switches for the test. */
function fakeVoice() {
  const starts = new Set<() => void>();
  const v = {
    sounds: [] as [string, boolean][],
    live: false,
    room: false,
    notificationSound: (name: string, o: { informational: boolean }) =>
      void v.sounds.push([name, o.informational]),
    micLive: () => v.live,
    inVoice: () => v.room,
    onTransmitStart: (l: () => void) => (
      starts.add(l),
      () => void starts.delete(l)
    ),
    transmit: () => starts.forEach((l) => l()),
  };
  return v;
}

const order = (revision: number, text: string, issuedBy = "cmd") => ({
  id: "o1",
  operationId: "op1",
  text,
  status: "issued",
  priority: "normal",
  issuedBy,
  revision,
  receipts: [{ accountId: "me", state: "pending" }],
});
const ctx = {
  activeChannelId: () => "c1",
  channelName: () => "ops",
  selfName: () => "Night Owl",
};

describe("notify hub", () => {
  it("takes the first snapshot's orders silently, then reads a revised order for the user", () => {
    const { h, said } = hub();
    const conn = fakeConnection([order(1, "Hold")]);
    h.attach(conn as unknown as ServerConnection, ctx);
    conn.emit();
    expect(said).toEqual([]);
    conn.ops.data.orders = [order(2, "Hold at the gate")];
    conn.emit();
    expect(said).toEqual(["Order from Vesper: Hold at the gate"]);
  });

  it("sends a mention with its words to the desktop, masked in streamer mode, and warns while reconnecting", async () => {
    for (const [streamer, body] of [
      [false, "@NightOwl go"],
      [true, "New message"],
    ] as const) {
      const { h, sent } = hub({}, streamer);
      const conn = fakeConnection([]);
      h.attach(conn as unknown as ServerConnection, ctx);
      conn.onMessage!({
        id: "m1",
        channelId: "c2",
        authorId: "u",
        body: "@NightOwl go",
        sentAt: "",
      });
      await vi.waitFor(() =>
        expect(sent).toEqual([{ title: "Mention in #ops", body }]),
      );
      conn.state = "reconnecting";
      conn.emit();
      expect(h.router.ids()).toContain("connection");
    }
  });

  it("turns each automation notice and qualification reminder into one item, once", () => {
    const { h } = hub();
    const conn = Object.assign(fakeConnection([]), {
      automation: {
        notices: [
          {
            executionId: "exe-1",
            ruleId: "r1",
            operationId: "op1",
            text: "Fuel low",
          },
        ],
      },
      training: {
        data: {
          reminders: [
            {
              id: "rem-1",
              qualificationName: "Medic",
              expiresAt: "2026-12-20T00:00:00Z",
            },
          ],
        },
      },
    });
    h.attach(conn as unknown as ServerConnection, ctx);
    expect(h.router.ids()).toEqual(
      expect.arrayContaining(["automation:exe-1", "training:rem-1"]),
    );
    h.router.resolve("automation:exe-1");
    conn.emit();
    expect(h.router.ids()).not.toContain("automation:exe-1");
  });

  it("plays notification sounds through the voice's gate, a mention also while in a voice room", () => {
    for (const [room, body, sounds] of [
      [false, "@NightOwl go", [["mention", false]]],
      [true, "@NightOwl go", [["mention", false]]],
      [false, "hello", []],
    ] as const) {
      const { h } = hub();
      const voice = fakeVoice();
      voice.room = room;
      h.followVoice(voice);
      const conn = fakeConnection([]);
      h.attach(conn as unknown as ServerConnection, ctx);
      conn.onMessage!({ id: "m1", channelId: "c2", authorId: "u", body });
      expect(voice.sounds, `${room} ${body}`).toEqual(sounds);
    }
  });

  it("stops reading an order when the user transmits, waits while the microphone is live, and drops it when the link goes offline", () => {
    const { h, said, clock, cancels } = hub();
    const voice = fakeVoice();
    h.followVoice(voice);
    const conn = fakeConnection([order(1, "Hold")]);
    h.attach(conn as unknown as ServerConnection, ctx);
    conn.emit();
    conn.ops.data.orders = [order(2, "Hold at the gate")];
    conn.emit();
    expect(said).toHaveLength(1);

    voice.live = true;
    voice.transmit();
    expect(cancels()).toBe(1);
    expect(h.spoken.state()).toMatchObject({
      speaking: null,
      waitingForMic: true,
    });
    clock.advance(3000);
    expect(said).toHaveLength(1);
    voice.live = false;
    clock.advance(600);
    expect(said).toEqual([
      "Order from Vesper: Hold at the gate",
      "Order from Vesper: Hold at the gate",
    ]);

    conn.state = "offline";
    conn.emit();
    expect(h.spoken.state()).toMatchObject({ speaking: null, queued: [] });
  });

  it("marks a read order as no longer current once it is superseded, and does not read it again", () => {
    const { h, said } = hub();
    const voice = fakeVoice();
    h.followVoice(voice);
    voice.live = true;
    const conn = fakeConnection([order(1, "Hold")]);
    h.attach(conn as unknown as ServerConnection, ctx);
    conn.emit();
    conn.ops.data.orders = [order(2, "Hold at the gate")];
    conn.emit();
    const queued = h.spoken.state().queued[0];
    expect(h.entryGone(queued)).toBe(false);
    // While the microphone is live the order is not read, and the bar says why.
    expect(h.readAloud(queued)).toBe(
      "Your microphone is live. Mute it (or release push-to-talk) to hear the order.",
    );
    voice.live = false;
    expect(h.readAloud(queued)).toBeNull();
    expect(said).toHaveLength(1);

    conn.ops.data.orders = [
      { ...order(2, "Hold at the gate"), status: "superseded" },
    ];
    conn.emit();
    const reading = h.spoken.state().speaking!;
    expect(h.entryGone(reading)).toBe(true);
    expect(h.readAloud(reading)).toBe("That order is no longer current.");
    expect(said).toHaveLength(1);
    // The settings' sample was never an order of the snapshot.
    expect(h.entryGone({ ...reading, orderId: "sample" })).toBe(false);
  });

  it("follows the dock and the schedule's reminders for the user's operations", () => {
    for (const lanes of [["member"], ["member", "commander"]]) {
      const { h } = hub();
      const dock = {
        loaded: false,
        snapshot: {
          lanes,
          active: [{ operationId: "op1" }],
          needsAction: [
            {
              id: "order:o1",
              title: { key: "dock.item.order", args: { text: "Hold" } },
              urgency: "critical",
              action: { type: "ackOrder", orderId: "o1", operationId: "op1" },
              at: "",
              count: 1,
            },
          ],
          risks: [],
        },
      };
      const reminder = (id: string, kind: string, operationId: string) => ({
        id,
        kind,
        operationId,
        minutesBefore: 30,
      });
      const conn = Object.assign(fakeConnection([]), {
        dock,
        schedule: {
          loaded: true,
          data: {
            reminders: [
              reminder("r1", "reminder", "op1"),
              reminder("r2", "staffingRisk", "op1"),
              reminder("r3", "reminder", "op2"),
              reminder("r4", "reminder", "gone"),
            ],
          },
        },
      });
      const ops = conn.ops as Record<string, unknown>;
      ops.operation = (id: string) =>
        ["op1", "op2"].includes(id)
          ? { id, name: id, scheduledAt: "2026-12-13T20:00:00Z" }
          : undefined;
      ops.participation = (op: string, who: string) =>
        op === "op1" && who === "me" ? { rsvp: "yes" } : undefined;
      h.attach(conn as unknown as ServerConnection, ctx);
      conn.onMessage!({ id: "m1", channelId: "c2", authorId: "u", body: "hi" });
      conn.emit();
      expect(h.router.ids()).toContain("message:m1");

      dock.loaded = true;
      dock.snapshot = { ...dock.snapshot };
      conn.emit();
      const commander = lanes.includes("commander");
      expect(h.router.ids().sort()).toEqual(
        [
          "dock:order:o1",
          "message:m1",
          "reminder:r1",
          ...(commander ? ["reminder:r2"] : []),
        ].sort(),
      );
      const item = h.router.list().find((i) => i.id === "dock:order:o1")!;
      expect([item.kind, item.category, item.operationId, item.action]).toEqual(
        [
          "critical",
          "orders",
          "op1",
          { kind: "dock", action: dock.snapshot.needsAction[0]!.action },
        ],
      );

      dock.loaded = false;
      conn.emit();
      expect(h.router.size()).toBe(0);
    }
  });
});
