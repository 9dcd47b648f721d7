import { describe, expect, it, vi } from "vitest";
import { manualClock } from "../../test/env";
import type {
  CommsGroup,
  Operation,
  OpsSnapshot,
  Participation,
} from "../ops/snapshot";
import { emptySnapshot } from "../ops/snapshot";
import type { SavedCommunity } from "../settings/record";
import { CardCache, WANTED_LIMIT, safeImage } from "./cards";
import {
  AssignedComms,
  type CommsInput,
  type JoinResult,
  decideAssignedComms,
} from "./comms";
import { groupChannels } from "./groups";
import {
  addCommunity,
  communityDisplayName,
  emptyEntry,
  moveCommunity,
  railEntries,
  railIcon,
  railSecondLine,
  refreshIdentity,
  type HeadingInput,
  renameCommunity,
  sidebarHeading,
  switchCommunity,
  unreadMarker,
} from "./rail";
import {
  elapsedShort,
  elapsedSpoken,
  paneWidthKey,
  roomCountLabel,
  roomMembers,
} from "./rooms";

const entry = (key: string, patch: Partial<SavedCommunity> = {}) => ({
  ...emptyEntry(key),
  ...patch,
});

describe("pictures from a server", () => {
  it.each([
    ["data:image/png;base64,iVBORw0KGgo=", true],
    ["data:image/webp;base64,UklGRg==", true],
    ['data:image/png;base64,AAAA"), url("http://127.0.0.1/b.png', false],
    ["data:image/svg+xml;base64,PHN2Zz4=", false],
    ["data:image/png,raw", false],
    ["http://127.0.0.1/a.png", false],
    [5, false],
  ])("shows %j: %s", (src, shown) =>
    expect(safeImage(src)).toBe(shown ? src : null),
  );
});

describe("community rail", () => {
  it.each([
    [entry("http://127.0.0.1:8787"), ":87"],
    [entry("http://localhost"), "IP"],
    [entry("https://[::1]:4000/"), ":00"],
    [entry("https://www.example.org"), "EX"],
    [entry("https://x.org", { name: "Red Fleet" }), "RF"],
    [entry("https://x.org", { label: "ops_lead-wing" }), "OL"],
    [entry("https://x.org", { name: "Z" }), "Z"],
    [entry("https://x.org", { name: "Z", icon: "⚓" }), "⚓"],
  ])("icon of %j is %s", (c, icon) => {
    expect(railIcon(c)).toBe(icon);
  });

  it("tells apart entries of the same name by a second line", () => {
    const list = [
      entry("https://one.example.org", { name: "Fleet" }),
      entry("https://two.example.org", { label: "fleet" }),
      entry("http://127.0.0.1:8787", { name: "Fleet" }),
      entry("https://solo.example.org", { name: "Other" }),
    ];
    expect(list.map((c) => railSecondLine(c, list))).toEqual([
      "one",
      "two",
      ":8787",
      "",
    ]);
  });

  it("adds the unsaved current address last, and adding it saves it once", () => {
    const saved = [entry("https://a.org", { name: "A" })];
    const rail = railEntries(saved, "http://127.0.0.1:8787");
    expect(rail.map((c) => c.key)).toEqual([
      "https://a.org",
      "http://127.0.0.1:8787",
    ]);
    expect(railIcon(rail[1]!)).toBe(":87");
    const added = addCommunity(
      saved,
      "127.0.0.1:8787",
      () => "http://127.0.0.1:8787",
    );
    expect(
      added.ok && railEntries(added.list, "HTTP://127.0.0.1:8787"),
    ).toHaveLength(2);
  });

  it.each([
    ["nonsense", null, "notAddress", ""],
    ["A.ORG", "https://A.ORG", "duplicate", "A.ORG"],
    ["b.org", "https://b.org", "full", "b.org"],
  ])("refuses %s as %s", (text, key, error, shown) => {
    const full = Array.from({ length: 24 }, (_, i) =>
      entry(`https://c${i}.org`),
    );
    const saved = key === "https://b.org" ? full : [entry("https://a.org")];
    expect(addCommunity(saved, text, () => key)).toEqual({
      ok: false,
      error,
      shown,
    });
  });

  it("renaming to the community's own name clears the label", () => {
    const saved = [entry("https://a.org", { name: "Alpha", label: "Mine" })];
    const renamed = renameCommunity(saved, "https://a.org", " Alpha ");
    expect(renamed[0]!.label).toBe("");
    const later = refreshIdentity(
      renamed,
      "https://a.org",
      { name: "Alpha 2", icon: "", iconImage: "" },
      new Set(),
    );
    expect(communityDisplayName(later[0]!)).toBe("Alpha 2");
  });

  it("moves by one place and not past the ends", () => {
    const saved = ["a", "b", "c"].map((k) => entry(k));
    expect(moveCommunity(saved, "a", -1)).toBe(saved);
    expect(moveCommunity(saved, "a", 1).map((c) => c.key)).toEqual([
      "b",
      "a",
      "c",
    ]);
    expect(moveCommunity(saved, "c", 1)).toBe(saved);
  });

  it("refreshes the identity without re-adding a removed entry or a 25th", () => {
    const id = { name: "New", icon: "N", iconImage: "" };
    const guard = new Set(["http://127.0.0.1:8787"]);
    expect(refreshIdentity([], "HTTP://127.0.0.1:8787", id, guard)).toEqual([]);
    const full = Array.from({ length: 24 }, (_, i) =>
      entry(`https://c${i}.org`),
    );
    expect(refreshIdentity(full, "https://x.org", id, new Set())).toBe(full);
    const saved = [entry("https://x.org", { name: "New", icon: "N" })];
    expect(refreshIdentity(saved, "https://x.org", id, new Set())).toBe(saved);
    expect(refreshIdentity([], "https://x.org", id, new Set())).toEqual([
      {
        key: "https://x.org",
        name: "New",
        label: "",
        icon: "N",
        iconImage: "",
      },
    ]);
  });

  it.each([
    [true, "online", 0, null],
    [true, "online", 120, "99+"],
    [true, "connecting", 3, "?"],
    [false, "online", 3, "?"],
  ] as const)(
    "unread marker active=%s %s %i → %s",
    (active, conn, n, badge) => {
      expect(unreadMarker(active, conn, n).badge).toBe(badge);
    },
  );
});

describe("turning to another community", () => {
  const steps = () => {
    const done: string[] = [];
    return {
      done,
      steps: {
        leaveCall: () => done.push("leave call"),
        resetNavigation: () => done.push("reset places"),
        forget: () => done.push("forget notifications"),
        switchTo: (key: string) => done.push(`switch to ${key}`),
      },
    };
  };

  it("leaves the old community's call, places and notifications before the link turns", () => {
    const { done, steps: s } = steps();
    expect(switchCommunity("https://a.org", "https://b.org", s)).toBe(true);
    expect(done).toEqual([
      "leave call",
      "reset places",
      "forget notifications",
      "switch to https://b.org",
    ]);
  });

  it("does nothing for the community already shown, whatever the case of its address", () => {
    const { done, steps: s } = steps();
    expect(switchCommunity("https://A.org", "https://a.ORG", s)).toBe(false);
    expect(done).toEqual([]);
  });

  const heading = (patch: Partial<HeadingInput>) =>
    sidebarHeading(
      {
        communities: [entry("https://a.org", { name: "Fleet" })],
        activeKey: "https://A.org",
        saved: [],
        live: false,
        online: false,
        connecting: false,
        communityName: null,
        userName: "Ann",
        workspace: { name: "Home", icon: "🏠" },
        ...patch,
      },
      (key) => `<${key}>`,
    );

  it.each([
    // A community the user neither reaches nor keeps is not named: the
    // connect form's default address is nobody's community.
    [{}, "Home", "🏠", "<nav.notConnected>"],
    [{ workspace: null }, "<nav.workspace>", null, "<nav.notConnected>"],
    [
      { connecting: true },
      "Home",
      "🏠",
      "a.org · <community.header.connecting>",
    ],
    [
      { saved: [entry("https://A.ORG")] },
      "Home",
      "🏠",
      "a.org · <nav.notConnected>",
    ],
    [
      { live: true, online: true, communityName: "Red Fleet" },
      "Fleet",
      null,
      "a.org · <community.header.connected>",
    ],
    [
      { live: true, communityName: "Red Fleet", communities: [] },
      "Red Fleet",
      null,
      "Ann",
    ],
  ])("heads the sidebar for %j as %s", (patch, title, icon, status) => {
    expect(heading(patch)).toEqual({ title, icon, status });
  });
});

const snap = (patch: Partial<OpsSnapshot>): OpsSnapshot => ({
  ...emptySnapshot(),
  ...patch,
});
const op = (patch: Partial<Operation>): Operation =>
  ({
    id: "op1",
    name: "Op",
    status: "live",
    commanderId: "",
    autoJoin: "",
    ...patch,
  }) as Operation;
const part = (patch: Partial<Participation>): Participation =>
  ({
    operationId: "op1",
    accountId: "me",
    unitId: "",
    callsign: "",
    rsvp: "yes",
    checkedInAt: "2026-01-01T00:00:00Z",
    ...patch,
  }) as Participation;
const net = (patch: Partial<CommsGroup>): CommsGroup =>
  ({
    id: "g1",
    operationId: "op1",
    name: "Alpha net",
    kind: "unit",
    unitId: "",
    channelId: "vc1",
    memberIds: [],
    openToAll: false,
    channelKind: "voice",
    autoJoin: "",
    ...patch,
  }) as CommsGroup;

describe("room members", () => {
  const participants = Array.from({ length: 30 }, (_, i) => ({
    userId: `u${String(i).padStart(2, "0")}`,
  }));
  const base = {
    channel: { id: "vc1", kind: "voice" },
    presences: new Map(),
    snapshot: null,
    selfId: "me",
    speaking: new Set<string>(),
    activeCallChannelId: null,
    selfDeafened: false,
    nameOf: (id: string) => id,
  };

  it("caps 30 participants at 24 rows and keeps the own row", () => {
    const snapshot = snap({
      operations: [op({})],
      commsGroups: [net({ memberIds: ["me"] })],
      participations: [part({})],
    });
    const room = roomMembers({ ...base, participants, snapshot });
    expect(room.rows).toHaveLength(24);
    expect(room.truncated).toBe(7);
    expect(room.rows.some((r) => r.isSelf && !r.connected)).toBe(true);
    const plain = roomMembers({ ...base, participants });
    expect([plain.rows.length, plain.truncated, plain.kind]).toEqual([
      24,
      6,
      "voice",
    ]);
    expect(roomCountLabel(room)).toBe("30/30");
  });

  it("sorts speakers, then self, and marks roles", () => {
    const snapshot = snap({
      operations: [op({ commanderId: "cmd" })],
      units: [{ id: "un1", leaderId: "lead" } as never],
      commsGroups: [net({ unitId: "un1", memberIds: ["lead", "cmd", "me"] })],
      participations: [
        part({}),
        part({ accountId: "lead", callsign: "Alpha" }),
      ],
    });
    const room = roomMembers({
      ...base,
      snapshot,
      participants: [{ userId: "cmd" }, { userId: "me" }, { userId: "lead" }],
      speaking: new Set(["lead"]),
      activeCallChannelId: "vc1",
      presences: new Map([
        ["cmd", { state: "online" }],
        ["me", { state: "online" }],
        ["lead", { state: "online" }],
      ]),
    });
    expect(room.rows.map((r) => [r.userId, r.role])).toEqual([
      ["lead", "leader"],
      ["me", ""],
      ["cmd", "commander"],
    ]);
    expect(room.kind).toBe("ops");
  });

  it("a text channel without a call or net has no room", () => {
    expect(
      roomMembers({
        ...base,
        channel: { id: "t", kind: "text" },
        participants: [],
      }).kind,
    ).toBe("none");
  });

  it.each([
    [0, "<1m", "for less than a minute"],
    [60_000, "1m", "for 1 minute"],
    [3_600_000, "1h 00m", "for 1 hour"],
    [7_500_000, "2h 05m", "for 2 hours 5 minutes"],
  ])("elapsed %i ms reads %s / %s", (ms, short, spoken) => {
    expect(elapsedShort(ms)).toBe(short);
    expect(elapsedSpoken(ms)).toBe(spoken);
  });

  it.each([
    [180, "ArrowRight", 180],
    [180, "ArrowLeft", 196],
    [396, "ArrowLeft", 400],
    [250, "Home", 180],
    [250, "End", 400],
    [250, "a", null],
  ])("pane width %i with %s becomes %s", (w, key, want) => {
    expect(paneWidthKey(w, key)).toBe(want);
  });
});

describe("channel groups", () => {
  it("orders categories and their channels, uncategorised last", () => {
    const entries = ["a", "b", "c", "d"].map((id) => ({
      channelId: id,
      name: id,
      unread: 0,
      lastPreview: null,
      lastAt: null,
    }));
    const groups = groupChannels(
      entries,
      [
        { id: "a", name: "a", categoryId: "k2", position: 1 },
        { id: "b", name: "b", categoryId: "k2", position: 0, kind: "voice" },
        { id: "c", name: "c", categoryId: "gone" },
        { id: "d", name: "d", categoryId: "k1" },
      ],
      [
        { id: "k2", name: "Second", position: 2 },
        { id: "k1", name: "First", position: 1 },
      ],
    );
    expect(
      groups.map((g) => [
        g.category?.name ?? null,
        g.channels.map((c) => c.channelId),
      ]),
    ).toEqual([
      ["First", ["d"]],
      ["Second", ["b", "a"]],
      [null, ["c"]],
    ]);
    expect(
      groupChannels(entries, [], [])[0]!.channels.map((c) => c.kind),
    ).toEqual(["text", "text", "text", "text"]);
  });
});

describe("assigned comms decision", () => {
  const input = (
    patch: Partial<Parameters<typeof decideAssignedComms>[0]> = {},
  ) => ({
    snapshot: snap({
      operations: [op({ autoJoin: "connect" })],
      participations: [part({})],
      commsGroups: [net({ memberIds: ["me"] })],
    }),
    selfId: "me",
    clientAllowsAutoJoin: true,
    inCallChannelId: null,
    dismissed: new Set<string>(),
    managesOperations: false,
    ...patch,
  });

  it.each([
    [{}, "connect", "policy connect + client consent"],
    [
      { inCallChannelId: "other" },
      "prompt",
      "already in another call — never yanked",
    ],
    [{ inCallChannelId: "vc1" }, "none", "already connected"],
    [{ clientAllowsAutoJoin: false }, "prompt", "client preference is off"],
    [{ dismissed: new Set(["vc1"]) }, "none", "dismissed"],
    [{ selfId: "" }, "none", "no assignment"],
  ])("%j → %s (%s)", (patch, action, reason) => {
    const d = decideAssignedComms(input(patch));
    expect([d.action, d.reason]).toEqual([action, reason]);
  });

  it("skips an operation where the user is not checked in", () => {
    const d = decideAssignedComms(
      input({
        snapshot: snap({
          operations: [
            op({ id: "op1" }),
            op({ id: "op2", status: "staging", autoJoin: "off" }),
          ],
          participations: [
            part({ checkedInAt: "" }),
            part({ operationId: "op2" }),
          ],
          commsGroups: [
            net({ memberIds: ["me"] }),
            net({
              id: "g2",
              operationId: "op2",
              channelId: "vc2",
              openToAll: true,
            }),
          ],
        }),
      }),
    );
    expect([d.operation?.id, d.reason]).toEqual([
      "op2",
      "operation policy: off",
    ]);
  });

  it("waits for the net's membership and remembers what it would do", () => {
    const d = decideAssignedComms(
      input({
        snapshot: snap({
          operations: [op({ autoJoin: "connect" })],
          participations: [part({ unitId: "un1" })],
          commsGroups: [net({ unitId: "un1" })],
        }),
      }),
    );
    expect([d.action, d.reason, d.awaiting]).toEqual([
      "none",
      "waiting for the net's membership",
      "connect",
    ]);
  });
});

describe("automatic muted join", () => {
  const setup = (answers: JoinResult[]) => {
    const clock = manualClock(1000);
    const calls: number[] = [];
    const link = {
      joinCallResult: vi.fn(async (_channelId: string) => {
        calls.push(clock.now());
        return answers.shift() ?? { ok: true };
      }),
      leaveCall: vi.fn(),
      setCallMuted: vi.fn(),
    };
    const voice = { join: vi.fn(), leave: vi.fn(), setMuted: vi.fn() };
    const comms = new AssignedComms(link, voice, clock);
    const input: CommsInput = {
      snapshot: snap({
        operations: [op({ autoJoin: "connect" })],
        participations: [part({})],
        commsGroups: [net({ memberIds: ["me"] })],
      }),
      selfId: "me",
      clientAllowsAutoJoin: true,
      inCallChannelId: null,
      dismissed: new Set(),
      managesOperations: false,
      online: true,
      context: "srv|me",
    };
    return { clock, calls, link, voice, comms, input };
  };
  const flush = () => new Promise((r) => setTimeout(r, 0));
  const refusal = {
    ok: false,
    code: 403,
    message: "not a member of this comms net",
  };

  it("joins muted and holds the microphone until the user unmutes", async () => {
    const { comms, voice, input } = setup([]);
    comms.update(input);
    await flush();
    expect(voice.join).toHaveBeenCalledWith("vc1", { muted: true });
    expect(comms.getState().last).toEqual({
      channelId: "vc1",
      room: "Alpha net",
    });
    expect([...comms.getState().holds]).toEqual(["vc1"]);
    comms.userUnmuted();
    expect(comms.getState().holds.size).toBe(0);
    // Left by the user later: not joined again before the page reloads.
    comms.update({
      ...input,
      inCallChannelId: null,
      snapshot: { ...input.snapshot! },
    });
    await flush();
    expect(voice.join).toHaveBeenCalledTimes(1);
  });

  it("retries the named refusal after 500, 1000 and 1500 ms, then fails with it", async () => {
    const { comms, calls, clock, input } = setup([
      refusal,
      refusal,
      refusal,
      refusal,
    ]);
    comms.update(input);
    for (const step of [500, 1000, 1500]) {
      await flush();
      clock.advance(step);
    }
    await flush();
    expect(calls.map((t) => t - 1000)).toEqual([0, 500, 1500, 3000]);
    expect(comms.getState().status).toEqual({
      channelId: "vc1",
      room: "Alpha net",
      kind: "failed",
      reason: "not a member of this comms net",
    });
  });

  it("does not retry any other refusal", async () => {
    const { comms, calls, clock, input } = setup([
      { ok: false, code: 403, message: "banned" },
    ]);
    comms.update(input);
    await flush();
    clock.advance(5000);
    await flush();
    expect(calls).toHaveLength(1);
    expect(comms.getState().status?.reason).toBe("banned");
  });

  it("after a dismissal stays quiet even when the snapshot changes", async () => {
    const { comms, input, link } = setup([]);
    comms.update({ ...input, clientAllowsAutoJoin: false });
    expect(comms.getState().decision.action).toBe("prompt");
    comms.dismiss("vc1");
    comms.update({
      ...input,
      clientAllowsAutoJoin: false,
      snapshot: { ...input.snapshot! },
    });
    expect(comms.getState().decision.reason).toBe("dismissed");
    expect(link.joinCallResult).not.toHaveBeenCalled();
  });

  it.each([
    [{ ok: true }, "lift", 1],
    [{ ok: false, code: null, message: "timeout" }, "hold", 0],
    [{ ok: false, code: 403, message: "full" }, "restore", 0],
  ] as const)(
    "a manual join out of another call: %j releases the microphone with %s",
    async (answer, how, joins) => {
      const { link, voice } = setup([answer]);
      const release = vi.fn();
      const suspendMic = vi.fn(() => release);
      const moving = new AssignedComms(
        link,
        { ...voice, room: () => "lobby", suspendMic },
        manualClock(0),
      );
      const ok = await moving.join("vc1", "Alpha net");
      expect(suspendMic).toHaveBeenCalledTimes(1);
      expect(release.mock.calls).toEqual([[how]]);
      expect(ok).toBe(answer.ok);
      expect(voice.join).toHaveBeenCalledTimes(joins);
      if (!answer.ok) expect(moving.getState().status?.reason).toBe("refused");
    },
  );

  it("leaves the microphone alone when no other call is open", async () => {
    const { link, voice } = setup([]);
    const suspendMic = vi.fn(() => vi.fn());
    const comms = new AssignedComms(
      link,
      { ...voice, room: () => null, suspendMic },
      manualClock(0),
    );
    await comms.join("vc1", "Alpha net");
    expect(suspendMic).not.toHaveBeenCalled();
  });

  it("a call joined from the voice strip ends the automatic attempt and its mute hold", async () => {
    const { comms, calls, clock, input, voice } = setup([refusal, refusal]);
    comms.update(input);
    await flush();
    expect(calls).toHaveLength(1);
    comms.userChose("vc9");
    clock.advance(5000);
    await flush();
    expect(calls).toHaveLength(1);
    expect(comms.getState().status).toBeNull();
    expect(voice.join).not.toHaveBeenCalled();

    const held = setup([]);
    held.comms.update(held.input);
    await flush();
    expect([...held.comms.getState().holds]).toEqual(["vc1"]);
    // Rejoining the net by hand is not a muted join.
    held.comms.userChose("vc1");
    expect(held.comms.getState().holds.size).toBe(0);
  });

  it("undoes a manual join that a newer choice overtook", async () => {
    const { comms, link, voice } = setup([]);
    const answers: Array<(r: JoinResult) => void> = [];
    link.joinCallResult.mockImplementation(
      () => new Promise<JoinResult>((r) => answers.push(r)),
    );
    const first = comms.join("vc1", "Alpha net");
    const second = comms.join("vc2", "Bravo net");
    answers[1]!({ ok: true });
    await second;
    answers[0]!({ ok: true });
    expect(await first).toBe(false);
    await flush();
    // Back to the newer choice, not a plain leave of the first.
    expect(link.joinCallResult.mock.calls.map((c) => c[0])).toEqual([
      "vc1",
      "vc2",
      "vc2",
    ]);
    expect(link.leaveCall).not.toHaveBeenCalled();
    expect(voice.join.mock.calls).toEqual([["vc2", { muted: true }]]);
    expect(comms.getState().last?.channelId).toBe("vc2");
    expect([...comms.getState().holds]).toEqual(["vc2"]);
  });

  it.each([
    ["the user's chosen call", "vc9", null, "vc9"],
    ["the call the media is in", null, "lobby", "lobby"],
    ["nothing to go back to", null, null, null],
  ] as const)(
    "a stale automatic join goes back to %s",
    async (_, chosen, media, back) => {
      const { link, voice, input, clock } = setup([]);
      const answers: Array<(r: JoinResult) => void> = [];
      link.joinCallResult.mockImplementation(
        () => new Promise<JoinResult>((r) => answers.push(r)),
      );
      const lastSelfMuted = vi.fn(() => false);
      const comms = new AssignedComms(
        { ...link, lastSelfMuted },
        { ...voice, room: () => media },
        clock,
      );
      comms.update(input);
      expect(answers).toHaveLength(1);
      if (chosen) {
        // The user picks another call while the automatic join is out.
        void comms.join(chosen, "Own room");
        answers[1]!({ ok: true });
        await flush();
      } else comms.update({ ...input, context: "srv|someone-else" });
      answers[0]!({ ok: true });
      await flush();
      if (back) {
        expect(link.joinCallResult).toHaveBeenLastCalledWith(back);
        answers.at(-1)!({ ok: true });
        await flush();
        // The user's own mute in that call is sent again.
        expect(link.setCallMuted).toHaveBeenCalledWith(back, false);
        expect(link.leaveCall).not.toHaveBeenCalled();
      } else {
        expect(link.leaveCall).toHaveBeenCalledWith("vc1");
        expect(link.setCallMuted).not.toHaveBeenCalled();
      }
      expect(voice.join.mock.calls.map((c) => c[0])).not.toContain("vc1");
      expect(comms.getState().holds.has("vc1")).toBe(false);
    },
  );

  it("reports a net whose membership stays unconfirmed", () => {
    const { comms, clock, input } = setup([]);
    comms.update({
      ...input,
      snapshot: snap({
        ...input.snapshot!,
        participations: [part({ unitId: "un1" })],
        commsGroups: [net({ unitId: "un1" })],
      }),
    });
    clock.advance(4999);
    expect(comms.getState().status).toBeNull();
    clock.advance(1);
    expect(comms.getState().status?.kind).toBe("notReady");
  });
});

describe("card cache", () => {
  it("fetches 20 avatars in batches of at most 8 and nothing again within 5 minutes", async () => {
    const clock = manualClock(0);
    const batches: string[][] = [];
    const cache = new CardCache(clock, async (ids) => {
      batches.push(ids);
      return ids.map((accountId) => ({ accountId }));
    });
    cache.setSession("srv|me", cache["fetchCards"]);
    const ids = Array.from({ length: 20 }, (_, i) => `m${i}`);
    const settle = async () => {
      for (let i = 0; i < 5; i++) {
        clock.advance(60);
        await new Promise((r) => setTimeout(r, 0));
      }
    };
    ids.forEach((id) => cache.request(id));
    await settle();
    expect(batches.map((b) => b.length)).toEqual([8, 8, 4]);
    expect(cache.card("m0")).toEqual({ accountId: "m0" });
    ids.forEach((id) => cache.request(id));
    await settle();
    expect(batches).toHaveLength(3);
    clock.advance(5 * 60_000);
    cache.request("m3");
    await settle();
    expect(batches[3]![0]).toBe("m3");
  });

  it("keeps every wanted card of a long list, so a re-render asks for nothing", async () => {
    const clock = manualClock(0);
    let asked = 0;
    const cache = new CardCache(clock, async (ids) => {
      asked += ids.length;
      return ids.map((accountId) => ({ accountId }));
    });
    cache.setSession("srv|me", cache["fetchCards"]);
    const rows = Array.from({ length: WANTED_LIMIT }, (_, i) => `m${i}`);
    const render = async () => {
      rows.forEach((id) => cache.request(id));
      for (let i = 0; i < WANTED_LIMIT / 8 + 10; i++) {
        clock.advance(60);
        await new Promise((r) => setTimeout(r, 0));
      }
    };
    await render();
    expect(asked).toBe(WANTED_LIMIT);
    // Cards of members no longer shown make room before any wanted one.
    for (let i = 0; i < 200; i++) cache.request(`gone${i}`);
    rows.slice(200).forEach((id) => cache.request(id));
    rows.slice(0, 200).forEach((id) => cache.request(id));
    await render();
    asked = 0;
    clock.advance(10_000);
    await render();
    expect(asked).toBe(0);
    expect(cache.card("m0")).toEqual({ accountId: "m0" });
  });
});

describe("community texts", () => {
  it("exist in English and German with the same placeholders", async () => {
    const { communityEn } = await import("../i18n/community.en");
    const { communityDe } = await import("../i18n/community.de");
    const holes = (s: string) =>
      [...s.matchAll(/\{(\w+)/g)].map((m) => m[1]).sort();
    expect(Object.keys(communityDe).sort()).toEqual(
      Object.keys(communityEn).sort(),
    );
    for (const [key, text] of Object.entries(communityEn))
      expect(holes(communityDe[key]!), key).toEqual(holes(text));
  });
});
