import { describe, expect, it } from "vitest";
import { manualClock } from "../../test/env";
import {
  FakeRoom,
  FakeVoiceConnection,
  PREFS,
  fakeRooms,
  gate,
  settle,
} from "../../test/voice";
import { VoiceEngine } from "./engine";
import { VoiceLinkController } from "./link";
import { VoiceUnavailableError } from "./room";
import { VoiceSession } from "./session";

function setup(opts: { mode?: string } = {}) {
  const clock = manualClock(1_000_000);
  const conn = new FakeVoiceConnection();
  const rooms = fakeRooms(clock);
  const session = new VoiceSession({
    connection: conn,
    clock,
    preferences: PREFS,
    voiceMode: () => opts.mode ?? "open",
    codecs: [],
    micOff: () => false,
    makeEngine: rooms.makeEngine,
  });
  return { clock, conn, rooms, session };
}

describe("joining and switching rooms", () => {
  it("switching from A to B leaves A's room before asking B's token, with the mic suspended until the join answer", async () => {
    const { conn, rooms, session } = setup();
    await session.userJoin("chn_a");
    conn.roster("chn_a", [{ userId: "usr_me" }]);
    expect(session.view.mediaState).toBe("connected");
    expect(rooms.last.mic).toEqual({ muted: false, live: true });

    const answer = gate();
    conn.joinHold = answer.promise;
    const switching = session.userJoin("chn_b");
    await settle();
    // Waiting for the server's answer: the mic is off and A is still up.
    expect(rooms.rooms[0]!.mic?.muted).toBe(true);
    expect(session.gate.blocked).toBe(true);
    expect(conn.sent.filter((s) => s.startsWith("voice.token"))).toEqual([
      "voice.token chn_a",
    ]);

    answer.open();
    await switching;
    const order = [...rooms.log, ...conn.sent];
    expect(rooms.log.indexOf("disconnect#1")).toBeGreaterThan(-1);
    expect(rooms.log.indexOf("disconnect#1")).toBeLessThan(
      rooms.log.indexOf("connect#2 wss://media.example.test tok"),
    );
    expect(conn.sent.at(-1)).toBe("voice.token chn_b");
    expect(order).toContain("mic#2 on");
    expect(session.view.mediaChannel).toBe("chn_b");
    expect(session.gate.blocked).toBe(false);
  });

  it("a refused switch restores the mic in the old room and shows the notice", async () => {
    const { conn, rooms, session } = setup();
    await session.userJoin("chn_a");
    conn.joinAnswer = { ok: false, code: 403, message: "nope" };
    await session.userJoin("chn_b");
    await settle();
    expect(session.view.notice).toEqual({
      kind: "refused",
      channelId: "chn_b",
      current: "chn_a",
    });
    expect(rooms.rooms).toHaveLength(1);
    expect(rooms.last.mic?.muted).toBe(false);
  });

  it("a switch lost to the link is held until the user acts again", async () => {
    const { conn, rooms, session } = setup();
    await session.userJoin("chn_a");
    conn.joinAnswer = { ok: false, code: null, message: "offline" };
    await session.userJoin("chn_b");
    session.setMicEnabled(true);
    await settle();
    expect(rooms.last.mic?.muted).toBe(true);
    session.personActed();
    session.setMicEnabled(true);
    await settle();
    expect(rooms.last.mic?.muted).toBe(false);
  });

  it("push-to-talk mode joins muted", async () => {
    const { rooms, session } = setup({ mode: "ptt" });
    await session.userJoin("chn_a");
    expect(rooms.log).not.toContain("mic#1 on");
    expect(session.view.micLive).toBe(false);
  });
});

describe("token failures", () => {
  it("501 reads as unconfigured and is never retried by itself", async () => {
    const { clock, conn, rooms, session } = setup();
    conn.token = "unconfigured";
    await session.userJoin("chn_a");
    expect(session.view).toMatchObject({
      mediaState: "error",
      mediaError: "unconfigured",
    });
    clock.advance(120_000);
    await settle();
    expect(conn.sent.filter((s) => s.startsWith("voice.token"))).toHaveLength(
      1,
    );
    expect(rooms.rooms).toHaveLength(0);
  });

  it("no token, or one that never comes within 10 s, is a connection error", async () => {
    const { clock, conn, session } = setup();
    conn.token = null;
    await session.userJoin("chn_a");
    expect(session.view).toMatchObject({
      mediaState: "error",
      mediaError: "connection",
    });

    conn.tokenHold = new Promise(() => {});
    const join = session.retry();
    await settle();
    expect(session.view.mediaJoining).toBe("chn_a");
    clock.advance(10_000);
    await join;
    expect(session.view).toMatchObject({
      mediaState: "error",
      mediaError: "connection",
      mediaJoining: null,
    });
  });

  it("a room address in plain ws: to another computer is refused", async () => {
    const { conn, session, rooms } = setup();
    conn.token = { url: "ws://media.example.test:7880", token: "t" };
    await session.userJoin("chn_a");
    expect(session.view.mediaState).toBe("error");
    expect(session.view.mediaErrorDetail).toMatch(
      /^secure voice signalling required/,
    );
    expect(rooms.rooms).toHaveLength(0);
    conn.token = { url: "ws://127.0.0.1:7880", token: "t" };
    await session.retry();
    expect(session.view.mediaState).toBe("connected");
  });

  it.each([
    "javascript:alert(1)",
    "https://media.example.test",
    "wss://",
    "media.example.test",
  ])(
    "a room address that is not ws: or wss: (%s) ends in the error state with a sentence",
    async (url) => {
      const { conn, session, rooms } = setup();
      conn.token = { url, token: "t" };
      await session.userJoin("chn_a");
      expect(session.view.mediaState).toBe("error");
      expect(session.view.mediaErrorDetail).toMatch(
        /not a ws:\/\/ or wss:\/\/ address/,
      );
      expect(rooms.rooms).toHaveLength(0);
    },
  );
});

describe("reconnecting a dropped room", () => {
  it("waits 2, 4, 8, 16, 30, 30 s between attempts and stops after a fresh connect", async () => {
    const { clock, conn, rooms, session } = setup();
    await session.userJoin("chn_a");
    rooms.prepare((room) => (room.failConnect = new Error("unreachable")));
    await rooms.last.disconnect();
    await settle();
    expect(session.view.mediaState).toBe("reconnecting");
    for (const expected of [2000, 4000, 8000, 16000, 30000, 30000]) {
      const before = rooms.rooms.length;
      clock.advance(expected - 1);
      await settle();
      expect(rooms.rooms.length).toBe(before);
      clock.advance(1);
      await settle(30);
      expect(rooms.rooms.length).toBe(before + 1);
    }
    rooms.prepare(() => {});
    clock.advance(30_000);
    await settle(30);
    expect(session.view.mediaState).toBe("connected");
    expect(session.reconnector.attempt).toBe(0);
    expect(conn.sent.filter((s) => s.startsWith("call.join"))).toHaveLength(1);
  });

  it("shows neither the microphone on air nor anyone speaking while the room is away", async () => {
    const { rooms, session } = setup();
    await session.userJoin("chn_a");
    rooms.last.observer.speakers(["u_b"]);
    expect(session.view).toMatchObject({
      micLive: true,
      speakingIds: ["u_b"],
    });
    rooms.prepare((room) => (room.failConnect = new Error("unreachable")));
    await rooms.last.disconnect();
    await settle();
    expect(session.view).toMatchObject({
      mediaState: "reconnecting",
      micLive: false,
      speakingIds: [],
    });
  });

  it("leaving stops the reconnects", async () => {
    const { clock, rooms, session } = setup();
    await session.userJoin("chn_a");
    await rooms.last.disconnect();
    await settle();
    await session.leaveMedia();
    clock.advance(60_000);
    await settle(30);
    expect(rooms.rooms).toHaveLength(1);
    expect(session.view.mediaState).toBe("idle");
  });
});

describe("the roster gate", () => {
  it("a roster without the user blocks the mic while the join is unsettled and keeps the media", async () => {
    const { conn, rooms, session } = setup();
    await session.userJoin("chn_a");
    conn.roster("chn_a", [{ userId: "usr_me" }]);
    conn.joinPending = true;
    conn.roster("chn_a", []);
    await settle();
    expect(session.view.mediaChannel).toBe("chn_a");
    expect(rooms.last.mic?.muted).toBe(true);
    expect(session.view.notice).toBeNull();
    conn.joinPending = false;
    session.setMicEnabled(true);
    conn.roster("chn_a", [{ userId: "usr_me" }]);
    await settle();
    expect(rooms.last.mic?.muted).toBe(false);
  });

  it("a settled roster without the user ends the media with the notice", async () => {
    const { conn, rooms, session } = setup();
    await session.userJoin("chn_a");
    conn.roster("chn_a", [{ userId: "usr_me" }]);
    conn.roster("chn_a", [{ userId: "usr_other" }]);
    await settle();
    expect(session.view.mediaChannel).toBeNull();
    expect(session.view.notice).toEqual({
      kind: "ended",
      channelId: "chn_a",
      current: null,
    });
    expect(rooms.last.connected).toBe(false);
  });

  it("a roster that never listed the user changes nothing", async () => {
    const { conn, session } = setup();
    await session.userJoin("chn_a");
    conn.roster("chn_a", []);
    await settle();
    expect(session.view.mediaChannel).toBe("chn_a");
    expect(session.gate.blocked).toBe(false);
  });
});

describe("gains", () => {
  it("deafen sets every remote gain to 0; 150 % × 200 % caps at 2", async () => {
    const clock = manualClock();
    const conn = new FakeVoiceConnection();
    const rooms = fakeRooms(clock);
    rooms.prepare((room) => (room.remotes = ["usr_a", "usr_b"]));
    const session = new VoiceSession({
      connection: conn,
      clock,
      preferences: { ...PREFS, outputVolume: 150 },
      voiceMode: () => "open",
      codecs: [],
      micOff: () => false,
      makeEngine: rooms.makeEngine,
    });
    await session.userJoin("chn_a");
    session.setParticipantVolume("usr_a", 200);
    session.setParticipantVolume("usr_b", 50);
    expect(Object.fromEntries(rooms.last.gains)).toEqual({
      usr_a: 2,
      usr_b: 0.75,
    });
    session.toggleDeafen();
    expect(Object.fromEntries(rooms.last.gains)).toEqual({
      usr_a: 0,
      usr_b: 0,
    });
    session.toggleDeafen();
    session.setParticipantVolume("usr_b", 900);
    expect(session.view.participantVolumes.usr_b).toBe(200);
    expect(rooms.last.gains.get("usr_b")).toBe(2);
  });
});

describe("the microphone", () => {
  it("a mic that is not live 10 s after enabling is reported; a live one clears it", async () => {
    const { clock, rooms, session } = setup();
    rooms.prepare((room) => (room.micLiveOnEnable = false));
    await session.userJoin("chn_a");
    clock.advance(9_999);
    expect(session.view.mediaError).toBeNull();
    clock.advance(1);
    expect(session.view.mediaError).toBe("microphone");
    rooms.last.mic = { muted: false, live: true };
    rooms.last.observer.localTracksChanged();
    expect(session.view.mediaError).toBeNull();
  });

  it("a mic turned off while the room connects stays off after it connects", async () => {
    const { rooms, session } = setup();
    const hold = gate();
    rooms.prepare((room) => (room.hold = hold.promise));
    const join = session.userJoin("chn_a");
    await settle(20);
    session.setMicEnabled(false);
    hold.open();
    await join;
    expect(rooms.log).not.toContain("mic#1 on");
  });
});

describe("losing the app's link", () => {
  it("keeps the room, offers mute, and re-sends the wish once the roster is back", async () => {
    const { clock, conn, rooms, session } = setup();
    const link = new VoiceLinkController({
      connection: conn,
      session,
      clock,
      voiceMode: () => "open",
    });
    await session.userJoin("chn_a");
    conn.snapshot({ chn_a: [{ userId: "usr_me", muted: false }] });
    conn.setState("reconnecting");
    expect(link.getView().lostFor).toBe("chn_a");
    expect(rooms.last.connected).toBe(true);
    link.setMuted(true);
    await settle();
    expect(rooms.last.mic?.muted).toBe(true);
    conn.setState("online");
    expect(link.getView()).toMatchObject({ lostFor: "chn_a", resyncing: true });
    conn.snapshot({ chn_a: [{ userId: "usr_me", muted: false }] });
    expect(conn.sent.at(-1)).toBe("call.setMuted chn_a true");
    conn.snapshot({ chn_a: [{ userId: "usr_me", muted: true }] });
    expect(link.getView().lostFor).toBeNull();
    link.dispose();
  });

  it("rejoins when the roster lost the user, retrying failures, and leaves on a refusal", async () => {
    const { clock, conn, session } = setup();
    const link = new VoiceLinkController({
      connection: conn,
      session,
      clock,
      voiceMode: () => "open",
    });
    await session.userJoin("chn_a");
    conn.setState("reconnecting");
    conn.outcome = "failed";
    conn.setState("online");
    conn.snapshot({});
    await settle();
    const joins = () => conn.sent.filter((s) => s === "call.join chn_a").length;
    expect(joins()).toBe(2);
    clock.advance(999);
    await settle();
    expect(joins()).toBe(2);
    conn.outcome = "refused";
    clock.advance(1);
    await settle();
    expect(joins()).toBe(3);
    expect(session.view.mediaChannel).toBeNull();
    expect(link.getView().lostFor).toBeNull();
  });

  it("going offline leaves the media", async () => {
    const { clock, conn, session } = setup();
    new VoiceLinkController({
      connection: conn,
      session,
      clock,
      voiceMode: () => "open",
    });
    await session.userJoin("chn_a");
    conn.setState("offline");
    await settle();
    expect(session.view.mediaChannel).toBeNull();
  });
});

describe("live preferences, an unavailable runtime and the screen share", () => {
  it("restarts the mic for processing changes, switches devices and reapplies volume", async () => {
    const { rooms, session } = setup();
    rooms.prepare((room) => (room.remotes = ["usr_a"]));
    await session.userJoin("chn_a");
    session.applyPreferences({ ...PREFS, noiseSuppression: false });
    await settle();
    session.applyPreferences({
      ...PREFS,
      noiseSuppression: false,
      audioInputDeviceId: "mic-2",
      outputVolume: 50,
      voiceQuality: "high",
    });
    await settle();
    expect(
      rooms.log.filter(
        (l) =>
          l.startsWith("restart") ||
          l.startsWith("switch") ||
          l.startsWith("bitrate"),
      ),
    ).toEqual([
      "restart#1 ns=false",
      "bitrate#1 48000",
      "switch#1 audioinput mic-2",
    ]);
    expect(rooms.last.gains.get("usr_a")).toBe(0.5);
  });

  it("a runtime without WebRTC reports unavailable after the token", async () => {
    const clock = manualClock();
    const conn = new FakeVoiceConnection();
    const session = new VoiceSession({
      connection: conn,
      clock,
      preferences: PREFS,
      voiceMode: () => "open",
      codecs: [],
      micOff: () => false,
      makeEngine: (events) =>
        new VoiceEngine({
          clock,
          events,
          makeRoom: () => Promise.reject(new VoiceUnavailableError()),
        }),
    });
    await session.userJoin("chn_a");
    expect(conn.sent).toEqual(["call.join chn_a", "voice.token chn_a"]);
    expect(session.view).toMatchObject({
      mediaState: "error",
      mediaError: "unavailable",
    });
  });

  it("stops a capture answered after a newer request, and ends a share whose source ended", async () => {
    const clock = manualClock();
    const track = () => {
      const ended: (() => void)[] = [];
      const t = {
        readyState: "live",
        stopped: false,
        contentHint: "",
        stop: () => void (t.stopped = true),
        clone: () => t,
        addEventListener: (_: "ended", fn: () => void) => void ended.push(fn),
        end: () => ended.forEach((fn) => fn()),
      };
      return t;
    };
    const captures: { video: ReturnType<typeof track>; answer: () => void }[] =
      [];
    const rooms = fakeRooms(clock);
    const ended: string[] = [];
    const engine = new VoiceEngine({
      clock,
      events: { screenShareEnded: (why) => ended.push(why) },
      makeRoom: async (setup, observer) =>
        new FakeRoom(setup, observer, rooms.log, 1),
      captureScreen: () =>
        new Promise((resolve) => {
          const video = track();
          captures.push({
            video,
            answer: () =>
              resolve({
                getVideoTracks: () => [video],
                getAudioTracks: () => [],
              }),
          });
        }),
    });
    await engine.connect(
      "wss://m",
      "t",
      [],
      true,
      { ...PREFS, screenShareQuality: "1080p30" },
      [],
    );
    expect(engine.state).toBe("connected");
    const first = engine.setScreenShareEnabled(true);
    await settle();
    const second = engine.setScreenShareEnabled(true);
    await settle();
    captures[1]!.answer();
    await second;
    captures[0]!.answer();
    await first;
    expect(captures[0]!.video.stopped).toBe(true);
    expect(engine.isScreenSharing()).toBe(true);
    expect(captures[1]!.video.contentHint).toBe("motion");
    captures[1]!.video.end();
    expect(ended).toEqual(["source-ended"]);
    expect(engine.isScreenSharing()).toBe(false);
    expect(captures[1]!.video.stopped).toBe(true);
  });
});

describe("while connected", () => {
  it("samples diagnostics every 2 s and rejoins when the server migrates the call", async () => {
    const { clock, conn, rooms, session } = setup();
    await session.userJoin("chn_a");
    rooms.last.stats = [
      {
        id: "o",
        type: "outbound-rtp",
        kind: "audio",
        bytesSent: 100,
        codecId: "c",
      },
      { id: "c", type: "codec", mimeType: "audio/opus" },
    ];
    clock.advance(1999);
    await settle();
    expect(session.view.diagnostics).toBeNull();
    clock.advance(1);
    await settle();
    expect(session.view.diagnostics).toMatchObject({
      audioCodec: "opus",
      sendKbps: null,
    });

    conn.fireMigrate("chn_other");
    await settle(30);
    expect(rooms.rooms).toHaveLength(1);
    conn.fireMigrate("chn_a");
    await settle(30);
    expect(rooms.rooms).toHaveLength(2);
    expect(rooms.rooms[0]!.connected).toBe(false);
    expect(session.view).toMatchObject({
      mediaChannel: "chn_a",
      mediaState: "connected",
    });
    expect(conn.sent.filter((s) => s.startsWith("call.join"))).toHaveLength(1);
  });
});
