/**
 * The adapter's reading of the real livekit-client `Room`: the room's own
 * events, fired with stub tracks and participants, must reach the observer as
 * the voice layer expects them.
 */
import { ConnectionQuality, Room, RoomEvent, Track } from "livekit-client";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RoomObserver, RoomSetup } from "../../base/voice/room";
import { FakeHost } from "../host/fake";
import { installHostMedia } from "./hostRtc";
import { makeLiveKitRoom } from "./livekit";

// The microphone a room captures: an event emitter standing in for the track.
const captured = vi.hoisted(() => ({ track: null as unknown }));
vi.mock("livekit-client", async (original) => ({
  ...(await original<typeof import("livekit-client")>()),
  createLocalAudioTrack: vi.fn(async () => captured.track),
}));

const setup: RoomSetup = {
  audioCapture: {
    echoCancellation: true,
    noiseSuppression: true,
    autoGainControl: true,
  },
  audioPreset: {
    preset: "speech",
    maxBitrate: 24_000,
  } as RoomSetup["audioPreset"],
  videoCodec: null,
  screenShareEncoding: null,
  outputDeviceId: null,
  acquire: () => "use",
};

function recorder() {
  const calls: [string, ...unknown[]][] = [];
  const record =
    (name: string) =>
    (...args: unknown[]) =>
      void calls.push([name, ...args]);
  const observer: RoomObserver = {
    speakers: record("speakers"),
    devicesChanged: record("devicesChanged"),
    audioTrack: record("audioTrack"),
    screenShare: (identity, view) =>
      void calls.push(["screenShare", identity, view === null ? null : "view"]),
    playback: record("playback"),
    quality: record("quality"),
    localTracksChanged: record("localTracksChanged"),
    signal: record("signal"),
  };
  return { calls, observer };
}

/** A remote track as the room hands it over: only what the adapter reads. */
function stubTrack(
  kind: "audio" | "video",
  sid: string,
  source = Track.Source.Microphone,
) {
  return {
    kind,
    sid,
    source,
    mediaStreamTrack: { id: `media-${sid}` },
    attach: vi.fn(() =>
      document.createElement(kind === "audio" ? "audio" : "video"),
    ),
    detach: vi.fn(),
  };
}

const participant = (identity: string) => ({ identity });

function open() {
  const { calls, observer } = recorder();
  const adapter = makeLiveKitRoom(setup, observer);
  const room = (adapter as unknown as { room: Room }).room;
  expect(room).toBeInstanceOf(Room);
  return { calls, room, adapter };
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("the livekit-client room as the voice layer sees it", () => {
  it("plays each subscribed audio track in a hidden element until it is unsubscribed", () => {
    const { calls, room } = open();
    const track = stubTrack("audio", "TR_a");
    room.emit(
      RoomEvent.TrackSubscribed,
      track as never,
      {} as never,
      participant("alice") as never,
    );
    expect(calls).toEqual([["audioTrack", "alice", "TR_a", true]]);
    const element = document.body.querySelector("audio");
    expect(element?.hidden).toBe(true);
    // A second report of the same track makes no second element.
    room.emit(
      RoomEvent.TrackSubscribed,
      track as never,
      {} as never,
      participant("alice") as never,
    );
    expect(document.body.querySelectorAll("audio")).toHaveLength(1);

    room.emit(
      RoomEvent.TrackUnsubscribed,
      track as never,
      {} as never,
      participant("alice") as never,
    );
    expect(calls.at(-1)).toEqual(["audioTrack", "alice", "TR_a", false]);
    expect(track.detach).toHaveBeenCalledWith(element);
    expect(document.body.querySelector("audio")).toBeNull();
  });

  it("tells screen shares apart from audio", () => {
    const { calls, room } = open();
    const screen = stubTrack("video", "TR_s", Track.Source.ScreenShare);
    room.emit(
      RoomEvent.TrackSubscribed,
      screen as never,
      {} as never,
      participant("bob") as never,
    );
    room.emit(
      RoomEvent.TrackUnsubscribed,
      screen as never,
      {} as never,
      participant("bob") as never,
    );
    expect(calls).toEqual([
      ["screenShare", "bob", "view"],
      ["screenShare", "bob", null],
    ]);
    expect(document.body.querySelector("audio, video")).toBeNull();
  });

  it("reports active speakers and each participant's connection quality", () => {
    const { calls, room } = open();
    room.emit(RoomEvent.ActiveSpeakersChanged, [
      participant("a"),
      participant("b"),
    ] as never);
    room.emit(RoomEvent.ActiveSpeakersChanged, []);
    const qualities = [
      [ConnectionQuality.Excellent, "excellent"],
      [ConnectionQuality.Good, "good"],
      [ConnectionQuality.Poor, "poor"],
      [ConnectionQuality.Lost, "lost"],
      [ConnectionQuality.Unknown, "unknown"],
    ] as const;
    for (const [quality] of qualities)
      room.emit(
        RoomEvent.ConnectionQualityChanged,
        quality,
        participant("a") as never,
      );
    expect(calls).toEqual([
      ["speakers", ["a", "b"]],
      ["speakers", []],
      ...qualities.map(([, text]) => ["quality", "a", text]),
    ]);
  });

  it("releases every playing element when the room disconnects", () => {
    const { calls, room } = open();
    for (const [who, sid] of [
      ["alice", "TR_1"],
      ["bob", "TR_2"],
    ])
      room.emit(
        RoomEvent.TrackSubscribed,
        stubTrack("audio", sid) as never,
        {} as never,
        participant(who) as never,
      );
    expect(document.body.querySelectorAll("audio")).toHaveLength(2);
    room.emit(RoomEvent.Disconnected);
    expect(document.body.querySelectorAll("audio")).toHaveLength(0);
    expect(calls.at(-1)).toEqual(["signal", "disconnected"]);
  });

  it("tells the observer when the microphone ends or restarts by itself", async () => {
    const { calls, room, adapter } = open();
    const handlers = new Map<string, () => void>();
    const track = {
      on: (event: string, fn: () => void) => void handlers.set(event, fn),
      emit: (event: string) => handlers.get(event)?.(),
      mute: vi.fn(),
    };
    captured.track = track;
    room.localParticipant.publishTrack = vi.fn(async () => ({}) as never);
    await adapter.setMicrophoneEnabled(true);
    const told = () => calls.filter(([n]) => n === "localTracksChanged").length;
    track.emit("ended");
    expect(told()).toBe(1);
    track.emit("restarted");
    expect(told()).toBe(2);
  });

  it("keeps one microphone when it is turned on again while the first is still being published", async () => {
    const { room, adapter } = open();
    const track = { on: vi.fn(), mute: vi.fn() };
    captured.track = track;
    const pub = { track, mute: vi.fn(), unmute: vi.fn() };
    let published: typeof pub | undefined;
    const publishing: (() => void)[] = [];
    const finish = () => {
      published = pub;
      for (const done of publishing.splice(0)) done();
    };
    room.localParticipant.getTrackPublication = vi.fn(() => published as never);
    room.localParticipant.publishTrack = vi.fn(
      () =>
        new Promise<never>((resolve) =>
          publishing.push(() => resolve(pub as never)),
        ),
    );
    const first = adapter.setMicrophoneEnabled(true);
    const again = adapter.setMicrophoneEnabled(true);
    const off = adapter.setMicrophoneEnabled(false);
    await vi.waitFor(() =>
      expect(room.localParticipant.publishTrack).toHaveBeenCalled(),
    );
    finish();
    await Promise.all([first, again, off]);
    expect(room.localParticipant.publishTrack).toHaveBeenCalledTimes(1);
    // The later calls reach the one publication, in the order they came.
    expect(pub.unmute).toHaveBeenCalledTimes(1);
    expect(pub.mute).toHaveBeenCalledTimes(1);
    expect(pub.mute.mock.invocationCallOrder[0]).toBeGreaterThan(
      pub.unmute.mock.invocationCallOrder[0],
    );
  });

  // Last: the engine stays installed on this window from here on.
  it("over the host's engine, joins with two connections and switches the output through the engine", async () => {
    const host = new FakeHost();
    host.on("media_set_output_device", () => null);
    expect(installHostMedia(window, host)).toBe(true);
    const { room, adapter } = open();
    expect(room.options.singlePeerConnection).toBe(false);
    expect(room.options.webAudioMix).toBe(false);
    await adapter.switchDevice("audiooutput", "alsa_output.usb");
    await adapter.switchDevice("audiooutput", "default");
    expect(host.callsOf("media_set_output_device").map((c) => c.args)).toEqual([
      { deviceId: "alsa_output.usb" },
      { deviceId: "" },
    ]);
  });
});
