import { describe, expect, it } from "vitest";
import { manualClock } from "../../test/env";
import { AutoAway } from "./afk";
import { deviceLists } from "./devices";
import { sampleDiagnostics } from "./diagnostics";
import { MicTest, SIGNAL_LEVEL, inputLevel, levelOfDecibels } from "./micTest";
import {
  effectiveScreenShareQuality,
  effectiveVideoCodec,
  encodableCodecs,
  participantGain,
  systemAudioCapture,
  voicePreset,
} from "./presets";
import { PushToTalk } from "./ptt";
import { CueGate, SoundPlayer, actionSounds, type ToneContext } from "./sounds";

function ptt(releaseMs = 200) {
  const clock = manualClock();
  const changes: boolean[] = [];
  const p = new PushToTalk(
    clock,
    { setTransmitting: (on) => changes.push(on) },
    releaseMs,
  );
  return { clock, p, changes };
}

describe("push-to-talk", () => {
  // [steps, transmitting after, mic changes]
  const table: [string, (string | number)[], boolean, boolean[]][] = [
    [
      "press, release, delay passes",
      ["press", "release", 200],
      false,
      [true, false],
    ],
    [
      "release keeps talking for the delay",
      ["press", "release", 199],
      true,
      [true],
    ],
    [
      "a press 150 ms after a release bridges the gap",
      ["press", "release", 150, "press", 500],
      true,
      [true],
    ],
    [
      "release delay 0 stops at once",
      ["delay0", "press", "release"],
      false,
      [true, false],
    ],
    ["mute while held stops at once", ["press", "mute"], false, [true, false]],
    ["muted: a press does not transmit", ["mute", "press"], false, []],
    [
      "release while muted takes effect at once",
      ["press", "mute", "release", "unmute"],
      false,
      [true, false],
    ],
    ["reset stops everything", ["press", "reset"], false, [true, false]],
  ];
  it.each(table)("%s", (_name, steps, transmitting, changes) => {
    const t = steps[0] === "delay0" ? ptt(0) : ptt();
    for (const step of steps) {
      if (typeof step === "number") t.clock.advance(step);
      else if (step === "press") t.p.press();
      else if (step === "release") t.p.release();
      else if (step === "mute") t.p.setMuted(true);
      else if (step === "unmute") t.p.setMuted(false);
      else if (step === "reset") t.p.reset();
    }
    expect(t.p.transmitting).toBe(transmitting);
    expect(t.changes).toEqual(changes);
  });

  it("counts a re-trigger", () => {
    const t = ptt();
    t.p.press();
    t.p.release();
    t.clock.advance(150);
    t.p.press();
    expect(t.p.retriggers).toBe(1);
  });
});

describe("auto-away", () => {
  it("goes away after 10 minutes without input and comes back on the next move", () => {
    const clock = manualClock(5_000);
    const sent: string[] = [];
    const afk = new AutoAway(clock, (p) => sent.push(p));
    afk.configure(true, 10, "online");
    clock.advance(10 * 60_000 - 1);
    expect(sent).toEqual([]);
    clock.advance(1);
    expect(sent).toEqual(["away"]);
    afk.activity();
    expect(sent).toEqual(["away", "online"]);
    clock.advance(10 * 60_000);
    expect(sent).toEqual(["away", "online", "away"]);
  });

  it("never touches a user who chose away, and keeps a choice made while away", () => {
    const clock = manualClock();
    const sent: string[] = [];
    const afk = new AutoAway(clock, (p) => sent.push(p));
    afk.configure(true, 1, "away");
    clock.advance(5 * 60_000);
    expect(sent).toEqual([]);
    afk.configure(true, 1, "online");
    clock.advance(60_000);
    expect(sent).toEqual(["away"]);
    afk.configure(true, 1, "idle");
    afk.activity();
    expect(sent).toEqual(["away"]);
    afk.configure(false, 1, "idle");
    clock.advance(5 * 60_000);
    expect(sent).toEqual(["away"]);
  });
});

describe("devices", () => {
  it("names unnamed devices by position, leaves the system default to the lists and finds the missing preferred one", () => {
    const lists = deviceLists(
      [
        { kind: "audioinput", deviceId: "default", label: "Default" },
        { kind: "audioinput", deviceId: "a", label: "" },
        { kind: "videoinput", deviceId: "v", label: "" },
        { kind: "audiooutput", deviceId: "default", label: "Default" },
        { kind: "audioinput", deviceId: "b", label: " " },
        { kind: "audiooutput", deviceId: "c", label: "" },
      ],
      "",
      "gone",
    );
    expect(lists.inputs.map((d) => d.label)).toEqual([
      "Microphone 1",
      "Microphone 2",
    ]);
    expect(lists.outputs.map((d) => d.label)).toEqual(["Speaker 1"]);
    expect(lists.labeled).toBe(false);
    expect(lists.lost).toBe("audiooutput");
    expect(
      deviceLists(
        [{ kind: "audioinput", deviceId: "x", label: "USB" }],
        "y",
        "gone",
      ).lost,
    ).toBe("audioinput");
  });
});

describe("presets and codecs", () => {
  it.each([
    [
      "vp9",
      ["vp8", "h264"],
      "auto",
      "VP9 cannot be encoded on this device — using Auto",
    ],
    ["vp9", ["vp8", "vp9"], "vp9", null],
    ["auto", [], "auto", null],
  ])("codec %s with %j gives %s", (videoCodec, encodable, codec, reason) => {
    expect(effectiveVideoCodec({ videoCodec }, encodable)).toEqual({
      codec,
      reason,
    });
  });

  it("reads encodable codecs in a fixed order and the screen presets by viewers", () => {
    expect(
      encodableCodecs(["video/AV1", "video/VP8", "video/rtx", "video/H264"]),
    ).toEqual(["vp8", "h264", "av1"]);
    expect(encodableCodecs(null)).toEqual([]);
    expect(
      effectiveScreenShareQuality({ screenShareQuality: "1080p60" }, 3),
    ).toEqual({
      quality: "1080p30",
      reason: "1080p60 is for one-on-one calls — 3 viewers, using 1080p30",
    });
    expect(
      effectiveScreenShareQuality({ screenShareQuality: "1080p60" }, 1).quality,
    ).toBe("1080p60");
    expect(
      effectiveScreenShareQuality({ screenShareQuality: "8k" }, 1).quality,
    ).toBe("auto");
    expect(voicePreset("unknown").label).toBe("Balanced · 24 kbps");
    expect(
      systemAudioCapture(
        "Mozilla/5.0 AppleWebKit/605.1.15 Safari/605.1.15",
        true,
      ),
    ).toBe(false);
    expect(
      systemAudioCapture("Mozilla/5.0 Chrome/120.0 Safari/537.36", true),
    ).toBe(true);
  });

  it("gains", () => {
    expect(participantGain(150, 200, false)).toBe(2);
    expect(participantGain(100, undefined, false)).toBe(1);
    expect(participantGain(33, 33, false)).toBe(0.109);
    expect(participantGain(200, 200, true)).toBe(0);
  });
});

describe("diagnostics", () => {
  it("reads round trip, transport, jitter, loss, codecs and the send rate", () => {
    const stats = (bytes: number) => [
      {
        id: "p",
        type: "candidate-pair",
        nominated: true,
        currentRoundTripTime: 0.0423,
        localCandidateId: "l",
      },
      { id: "l", type: "local-candidate", candidateType: "relay" },
      {
        id: "r",
        type: "remote-inbound-rtp",
        kind: "audio",
        jitter: 0.0051,
        packetsLost: 3,
        roundTripTime: 0.5,
      },
      {
        id: "o",
        type: "outbound-rtp",
        kind: "audio",
        bytesSent: bytes,
        codecId: "c",
      },
      { id: "c", type: "codec", mimeType: "audio/OPUS" },
    ];
    const first = sampleDiagnostics(stats(1000), 10_000, null);
    expect(first.sample).toMatchObject({
      rttMs: 42,
      transport: "relay",
      jitterMs: 5,
      packetsLost: 3,
      audioCodec: "opus",
      sendKbps: null,
    });
    const second = sampleDiagnostics(stats(7000), 12_000, first.counter);
    expect(second.sample.sendKbps).toBe(24);
    expect(sampleDiagnostics(stats(0).slice(2), 1, null).sample.rttMs).toBe(
      500,
    );
  });
});

describe("microphone test", () => {
  it("measures the level and calls 3 s without signal silent", async () => {
    const clock = manualClock();
    let value = 128;
    const states: { level: number; silent: boolean }[] = [];
    const test = new MicTest(
      clock,
      async () => ({
        level: () => inputLevel(new Uint8Array(512).fill(value)),
        stop: () => {},
      }),
      (s) => states.push(s),
    );
    await test.start();
    clock.advance(2950);
    expect(states.at(-1)).toMatchObject({ silent: false, level: 0 });
    clock.advance(50);
    expect(states.at(-1)!.silent).toBe(true);
    value = 160;
    clock.advance(50);
    expect(states.at(-1)).toMatchObject({ silent: false });
    expect(states.at(-1)!.level).toBeCloseTo(0.3535, 3);
    expect(inputLevel(new Uint8Array([0, 255]))).toBe(1);
    // The engine's dBFS on the same scale: a full-scale sine is -3 dBFS.
    expect(levelOfDecibels(-3.0103)).toBeCloseTo(1, 2);
    expect(levelOfDecibels(-127)).toBeLessThan(SIGNAL_LEVEL);
  });

  it.each([
    ["NotAllowedError", "permission"],
    ["SecurityError", "permission"],
    ["NotFoundError", "unavailable"],
  ])("a %s failure reports %s", async (name, error) => {
    const test = new MicTest(
      manualClock(),
      () => Promise.reject(Object.assign(new Error("x"), { name })),
      () => {},
    );
    await test.start();
    expect(test.state).toMatchObject({ running: false, error });
  });
});

describe("sounds", () => {
  type FakeContext = { -readonly [K in keyof ToneContext]: ToneContext[K] };
  function fakeContext(log: string[]): FakeContext {
    const ctx: FakeContext = {
      currentTime: 1,
      state: "running",
      destination: {},
      resume: async () => {
        log.push("resume");
        ctx.state = "running";
      },
      suspend: async () => {
        log.push("suspend");
        ctx.state = "suspended";
      },
      close: async () => void log.push("close"),
      createOscillator: () => ({
        type: "",
        frequency: { value: 0 },
        connect: () => {},
        start: (at) => log.push(`start ${at}`),
        stop: (at) => log.push(`stop ${+at.toFixed(3)}`),
      }),
      createGain: () => ({
        gain: {
          setValueAtTime: () => {},
          linearRampToValueAtTime: (v, t) =>
            log.push(`ramp ${+v.toFixed(4)}@${+t.toFixed(3)}`),
        },
        connect: () => {},
      }),
    };
    return ctx;
  }

  it("plays the tones with the category gain, and suppresses what is off", () => {
    const clock = manualClock();
    const log: string[] = [];
    let made = 0;
    const player = new SoundPlayer(() => (made++, fakeContext(log)), clock);
    player.gains = { notification: 0.5, effects: 1 };
    expect(player.play("mute", null, 1, { category: "notification" })).toBe(
      true,
    );
    expect(log).toEqual([
      "ramp 0.06@1.01",
      "ramp 0@1.05",
      "start 1",
      "stop 1.07",
    ]);
    player.disabled = ["mute"];
    expect(player.play("mute")).toBe(false);
    player.enabled = false;
    expect(player.play("join")).toBe(false);
    expect(player.suppressed).toBe(2);
    player.enabled = true;
    log.length = 0;
    expect(player.play("join", "speaker-2", 1, { event: "speaker-test" })).toBe(
      true,
    );
    expect(made).toBe(2);
    clock.advance(1500);
    expect(log).toContain("close");
  });

  it("suspends the shared context once the last cue's tones are done, and resumes it for the next", () => {
    const clock = manualClock();
    const log: string[] = [];
    const ctx = fakeContext(log);
    const player = new SoundPlayer(() => ctx, clock);
    const calls = () => log.filter((l) => !/^(ramp|start|stop)/.test(l));
    player.play("join");
    clock.advance(700);
    // A second cue before the first one's quiet keeps the context running
    // until the second is done too.
    ctx.currentTime = 1.7;
    player.play("mute");
    clock.advance(500);
    expect(calls()).toEqual([]);
    clock.advance(100);
    expect(calls()).toEqual(["suspend"]);
    expect(ctx.state).toBe("suspended");
    player.play("mention");
    expect(calls()).toEqual(["suspend", "resume"]);
    clock.advance(5000);
    expect(calls()).toEqual(["suspend", "resume", "suspend"]);
  });

  it("says which voice actions sound", () => {
    expect(
      ["ptt-on", "join", "unmute", "mute", "leave", "ptt-off", "mention"].map(
        (c) => actionSounds(c as never, true),
      ),
    ).toEqual([false, false, false, true, true, true, true]);
    expect(actionSounds("join", false)).toBe(true);
  });
});

describe("the cue gate", () => {
  function gateWith(talking: () => boolean, micLive = () => false) {
    const clock = manualClock();
    const played: string[] = [];
    const g = new CueGate({
      clock,
      talking,
      micLive,
      play: (c) => played.push(c),
      show: (c) => played.push(`show ${c}`),
    });
    return { clock, played, g };
  }

  it("plays at once when quiet, only shows with a live mic, merges a second request", () => {
    let talking = false;
    let live = false;
    const { played, g } = gateWith(
      () => talking,
      () => live,
    );
    expect(g.request("mention")).toBe("played");
    live = true;
    expect(g.request("mention")).toBe("visual-only");
    talking = true;
    expect(g.request("mention")).toBe("deferred");
    expect(g.request("join", { critical: true })).toBe("coalesced");
    expect(played).toEqual(["mention", "show mention"]);
  });

  it("waits for 300 ms of quiet before playing", () => {
    let talking = true;
    const { clock, played, g } = gateWith(() => talking);
    g.request("mention");
    clock.advance(1000);
    talking = false;
    clock.advance(300);
    expect(played).toEqual([]);
    clock.advance(100);
    expect(played).toEqual(["mention"]);
  });

  it.each([
    [false, []],
    [true, ["mention"]],
  ])(
    "after 7 s of talking a cue (critical %s) gives %j",
    (critical, expected) => {
      let talking = true;
      const { clock, played, g } = gateWith(() => talking);
      g.request("mention", { critical });
      clock.advance(7000);
      talking = false;
      clock.advance(1000);
      expect(played).toEqual(expected);
    },
  );
});
