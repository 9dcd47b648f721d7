/**
 * The standard WebRTC shapes over the host's media engine: what livekit-client
 * does with them must become the engine's commands in the order it asked, and
 * the engine's events must come back as the standard events.
 */
import { describe, expect, it, vi } from "vitest";
import { SIGNAL_LEVEL, levelOfDecibels } from "../../base/voice/micTest";
import { FakeHost } from "../host/fake";
import {
  DEVICE_WATCH_MS,
  HostMediaStream,
  VIDEO_UNSUPPORTED,
  installHostMedia,
  usesHostMedia,
} from "./hostRtc";
import { HostMediaStreamTrack } from "./hostTrack";
import { openMicCapture } from "./media";

type Shimmed = Window & {
  RTCPeerConnection: typeof RTCPeerConnection;
  MediaStream: typeof MediaStream;
};

function engineHost() {
  const host = new FakeHost();
  let n = 0;
  const id = (prefix: string) => () => `${prefix}${++n}`;
  host
    .on("media_create_peer", id("pc"))
    .on("media_open_microphone", id("mic"))
    .on("media_add_track", id("tx"))
    .on("media_create_data_channel", id("dc"))
    .on("media_create_offer", () => ({
      type: "offer",
      sdp: "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:audio0\r\n",
    }));
  for (const name of [
    "media_set_local_description",
    "media_set_remote_description",
    "media_add_ice_candidate",
    "media_set_track_enabled",
    "media_stop_track",
    "media_send",
    "media_close_peer",
    "media_set_output_device",
    "media_replace_track",
    "media_set_encoding",
  ])
    host.on(name, () => null);
  return host;
}

function shimmed(host = engineHost()) {
  const w = { navigator: {} } as unknown as Shimmed;
  expect(installHostMedia(w, host)).toBe(true);
  return { w, host };
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const names = (host: FakeHost) =>
  host.calls.map((c) => c.command).filter((c) => c.startsWith("media_"));

describe("WebRTC over the host's media engine", () => {
  it("is offered only inside the program and only where the web view has no WebRTC", () => {
    const own = { navigator: {}, RTCPeerConnection: class {} };
    expect(installHostMedia(own as unknown as Window, engineHost())).toBe(
      false,
    );
    expect(
      installHostMedia(
        { navigator: {} } as unknown as Window,
        new FakeHost({ isDesktop: false }),
      ),
    ).toBe(false);
    const { w } = shimmed();
    expect(usesHostMedia(w)).toBe(true);
  });

  it("opens the microphone with the processing flags and refuses video with a sentence", async () => {
    const { w, host } = shimmed();
    await expect(
      w.navigator.mediaDevices.getUserMedia({ audio: true, video: true }),
    ).rejects.toMatchObject({
      name: "NotSupportedError",
      message: VIDEO_UNSUPPORTED,
    });
    const stream = await w.navigator.mediaDevices.getUserMedia({
      audio: {
        deviceId: { exact: "alsa_input.usb" },
        echoCancellation: false,
        noiseSuppression: { ideal: true },
      },
    });
    expect(host.callsOf("media_open_microphone")[0]?.args).toEqual({
      deviceId: "alsa_input.usb",
      echoCancellation: false,
      noiseSuppression: true,
      autoGainControl: null,
    });
    const [track] = stream.getAudioTracks();
    expect(stream.getVideoTracks()).toEqual([]);
    track!.enabled = false;
    track!.stop();
    await settle();
    expect(host.callsOf("media_set_track_enabled")[0]?.args).toEqual({
      track: "mic1",
      enabled: false,
    });
    expect(host.callsOf("media_stop_track")[0]?.args).toEqual({
      track: "mic1",
    });
    expect(track!.readyState).toBe("ended");
  });

  it("switches a microphone on and off in the order the page asked, one answer at a time", async () => {
    const { w, host } = shimmed();
    const answers: (() => void)[] = [];
    host.on(
      "media_set_track_enabled",
      () => new Promise<null>((r) => answers.push(() => r(null))),
    );
    const stream = await w.navigator.mediaDevices.getUserMedia({
      audio: true,
    });
    const [track] = stream.getAudioTracks();
    track!.enabled = false;
    track!.enabled = true;
    track!.enabled = false;
    await settle();
    // The engine may run calls side by side: the next waits for the answer.
    expect(host.callsOf("media_set_track_enabled")).toHaveLength(1);
    while (answers.length) {
      answers.shift()!();
      await settle();
    }
    expect(
      host.callsOf("media_set_track_enabled").map((c) => c.args.enabled),
    ).toEqual([false, true, false]);
  });

  it("keeps the page's order of operations and hands the engine's events back", async () => {
    const { w, host } = shimmed();
    const stream = await w.navigator.mediaDevices.getUserMedia({
      audio: true,
    });
    const pc = new w.RTCPeerConnection({
      iceServers: [{ urls: "stun:stun.example:3478" }],
    });
    // Not awaited, as a page does not: the offer must still carry the track.
    pc.addTransceiver(stream.getAudioTracks()[0]!, { direction: "sendonly" });
    const channel = pc.createDataChannel("_reliable", { ordered: true });
    await pc.setLocalDescription(await pc.createOffer());
    expect(names(host)).toEqual([
      "media_open_microphone",
      "media_create_peer",
      "media_add_track",
      "media_create_data_channel",
      "media_create_offer",
      "media_set_local_description",
    ]);
    expect(host.callsOf("media_create_peer")[0]?.args).toEqual({
      iceServers: [{ urls: ["stun:stun.example:3478"] }],
      iceTransportPolicy: null,
    });
    expect(pc.signalingState).toBe("have-local-offer");

    const seen: Event[] = [];
    pc.onicecandidate = (e) => seen.push(e);
    pc.addEventListener("track", (e) => seen.push(e));
    const fire = (payload: object) => host.fire("media://event", payload);
    fire({
      type: "icecandidate",
      peer: "pc2",
      candidate: "candidate:1 1 UDP 2 10.0.0.1 5000 typ host",
      sdpMLineIndex: 0,
    });
    fire({ type: "connectionstatechange", peer: "pc2", state: "connected" });
    fire({
      type: "track",
      peer: "pc2",
      track: "rx9",
      mid: "audio0",
      streamId: "PA_alice|TR_voice",
      trackId: "TR_voice",
    });
    const [ice, track] = seen as [RTCPeerConnectionIceEvent, RTCTrackEvent];
    expect(ice.candidate?.toJSON()).toMatchObject({
      candidate: "candidate:1 1 UDP 2 10.0.0.1 5000 typ host",
      sdpMid: "audio0",
      sdpMLineIndex: 0,
    });
    expect(pc.connectionState).toBe("connected");
    expect(track.streams[0]?.id).toBe("PA_alice|TR_voice");
    expect(track.track.id).toBe("TR_voice");

    // Data channel: open, bytes in both directions as Base64 on the bridge.
    fire({ type: "datachannelopen", channel: "dc4" });
    const messages: unknown[] = [];
    channel.onmessage = (e) => messages.push(e.data);
    fire({ type: "message", channel: "dc4", data: "AAH/", binary: true });
    expect([...new Uint8Array(messages[0] as ArrayBuffer)]).toEqual([
      0, 1, 255,
    ]);
    channel.send(new Uint8Array([7, 8]));
    await settle();
    expect(host.callsOf("media_send")[0]?.args).toEqual({
      channel: "dc4",
      data: "Bwg=",
      binary: true,
    });

    // The sender left: the remote track ends; closing ends the rest.
    const ended: string[] = [];
    track.track.addEventListener("ended", () => ended.push("remote"));
    fire({ type: "trackended", track: "rx9" });
    expect(ended).toEqual(["remote"]);
    pc.close();
    await settle();
    expect(host.callsOf("media_close_peer")[0]?.args).toEqual({
      peer: "pc2",
    });
    expect(pc.connectionState).toBe("closed");
  });

  it("swaps a sender's microphone in place, and a failed step rejects", async () => {
    const { w, host } = shimmed();
    const devices = w.navigator.mediaDevices;
    const first = (
      await devices.getUserMedia({ audio: true })
    ).getAudioTracks()[0]!;
    const pc = new w.RTCPeerConnection();
    const { sender } = pc.addTransceiver(first, { direction: "sendonly" });
    await pc.setLocalDescription(await pc.createOffer());
    // A restarted microphone: the old track stops before the new one is handed over.
    first.stop();
    const second = (
      await devices.getUserMedia({ audio: true })
    ).getAudioTracks()[0]!;
    await sender.replaceTrack(second);
    expect(sender.track).toBe(second);
    expect(host.callsOf("media_replace_track").map((c) => c.args)).toEqual([
      { peer: "pc2", sender: "tx3", track: "mic4" },
    ]);
    // Same transceiver: nothing removed, nothing added, no new offer.
    expect(names(host).filter((n) => n === "media_add_track")).toHaveLength(1);
    expect(host.callsOf("media_remove_track")).toEqual([]);

    host.fail("media_replace_track", "The track is not open.");
    await expect(sender.replaceTrack(first)).rejects.toBe(
      "The track is not open.",
    );
    expect(sender.track).toBe(second);
  });

  it("encodes at the sender's bitrate, with silence left out for speech, and a refused change rejects", async () => {
    const { w, host } = shimmed();
    const mic = (
      await w.navigator.mediaDevices.getUserMedia({ audio: true })
    ).getAudioTracks()[0]!;
    const pc = new w.RTCPeerConnection();
    const { sender } = pc.addTransceiver(mic, {
      direction: "sendonly",
      sendEncodings: [{ maxBitrate: 12_000 }],
    });
    await settle();
    const parameters = sender.getParameters();
    parameters.encodings[0]!.maxBitrate = 48_000;
    await sender.setParameters(parameters);
    expect(host.callsOf("media_set_encoding").map((c) => c.args)).toEqual([
      { track: "mic1", bitrate: 12_000, fec: true, dtx: true },
      { track: "mic1", bitrate: 48_000, fec: true, dtx: false },
    ]);
    host.fail("media_set_encoding", "The track is not open.");
    await expect(sender.setParameters(parameters)).rejects.toBe(
      "The track is not open.",
    );
  });

  it("reports the engine's statistics by id, leaving out entries that are not records", async () => {
    const { w, host } = shimmed();
    host.on("media_get_stats", () => [
      { id: "out1", type: "outbound-rtp", bytesSent: 1200, codecId: "c1" },
      { id: "c1", type: "codec", mimeType: "audio/OPUS" },
      { type: "inbound-rtp" },
      7,
      null,
    ]);
    const mic = (
      await w.navigator.mediaDevices.getUserMedia({ audio: true })
    ).getAudioTracks()[0]!;
    const pc = new w.RTCPeerConnection();
    const { sender } = pc.addTransceiver(mic, { direction: "sendonly" });
    const report = await sender.getStats();
    expect([...report.keys()]).toEqual(["out1", "c1"]);
    expect(report.get("out1")).toMatchObject({ bytesSent: 1200 });
    pc.close();
    expect((await pc.getStats()).size).toBe(0);
  });

  it("fails the connection when the far side's new description cannot be taken", async () => {
    const { w, host } = shimmed();
    const pc = new w.RTCPeerConnection();
    const states: string[] = [];
    pc.onconnectionstatechange = () => states.push(pc.connectionState);
    const offer = { type: "offer" as const, sdp: "v=0\r\n" };
    await pc.setRemoteDescription(offer);
    await pc.setLocalDescription({ type: "answer", sdp: "v=0\r\n" });
    host.fail(
      "media_set_remote_description",
      "transceiver direction changes are not implemented.",
    );
    await expect(pc.setRemoteDescription(offer)).rejects.toBe(
      "transceiver direction changes are not implemented.",
    );
    expect(states).toEqual(["failed"]);
    expect(pc.iceConnectionState).toBe("failed");
  });

  it("takes the receive-only layout a client sets up before joining, and never sends video", async () => {
    const { w, host } = shimmed();
    host.on("media_add_receiver", () => null);
    const pc = new w.RTCPeerConnection();
    // What livekit-client lays out on its first offer: receive-only audio and
    // video sections, and its data channels.
    for (let i = 0; i < 3; i++)
      pc.addTransceiver("audio", { direction: "recvonly" });
    const video = [0, 1, 2].map(() =>
      pc.addTransceiver("video", { direction: "recvonly" }),
    );
    pc.createDataChannel("_reliable");
    await pc.setLocalDescription(await pc.createOffer());
    expect(
      names(host).filter((n) => n !== "media_create_data_channel"),
    ).toEqual([
      "media_create_peer",
      "media_add_receiver",
      "media_add_receiver",
      "media_add_receiver",
      "media_create_offer",
      "media_set_local_description",
    ]);
    expect(video[0]!.currentDirection).toBe("inactive");
    expect(video[0]!.receiver.track.kind).toBe("video");

    // Sending video stays refused with the sentence.
    expect(() => pc.addTransceiver("video", { direction: "sendrecv" })).toThrow(
      VIDEO_UNSUPPORTED,
    );
    expect(() => pc.addTransceiver("video")).toThrow(VIDEO_UNSUPPORTED);

    // Audio the far side sends lands on an audio section, not a video one.
    const tracks: RTCTrackEvent[] = [];
    pc.addEventListener("track", (e) => tracks.push(e as RTCTrackEvent));
    host.fire("media://event", {
      type: "track",
      peer: "pc1",
      track: "rx1",
      mid: "0",
    });
    expect(tracks[0]?.track.kind).toBe("audio");
    expect(video.every((t) => t.mid === null)).toBe(true);
  });

  it("gives an answering connection's receivers their tracks with the offer, bound to the engine's streams when sound comes", async () => {
    const { w, host } = shimmed();
    host
      .on("media_create_answer", () => ({ type: "answer", sdp: "v=0\r\n" }))
      .on("media_set_volume", () => null)
      .on("media_levels", () => [{ track: "rx7", level: -20, peak: -18 }]);
    const offer = (aliceMsid: string, bob: string) =>
      [
        "v=0",
        "m=audio 9 UDP/TLS/RTP/SAVPF 111",
        "a=mid:0",
        "a=sendonly",
        `a=msid:${aliceMsid}`,
        "m=audio 9 UDP/TLS/RTP/SAVPF 111",
        "a=mid:1",
        `a=${bob}`,
        "m=video 9 UDP/TLS/RTP/SAVPF 96",
        "a=mid:2",
        "a=sendonly",
        "m=application 9 UDP/DTLS/SCTP webrtc-datachannel",
        "a=mid:3",
        "",
      ].join("\r\n");
    const pc = new w.RTCPeerConnection();
    const tracks: RTCTrackEvent[] = [];
    pc.addEventListener("track", (e) => tracks.push(e as RTCTrackEvent));
    await pc.setRemoteDescription({
      type: "offer",
      sdp: offer("PA_alice|TR_a TR_a", "inactive"),
    });
    const [alice, bob, ...others] = pc.getTransceivers();
    expect(others).toEqual([]);
    expect([alice?.mid, alice?.direction, bob?.mid, bob?.direction]).toEqual([
      "0",
      "recvonly",
      "1",
      "inactive",
    ]);
    const early = alice!.receiver.track as unknown as HostMediaStreamTrack;
    expect([early.kind, early.id, early.readyState]).toEqual([
      "audio",
      "TR_a",
      "live",
    ]);
    // Before any sound: no level, and a volume set now waits for the stream.
    expect(await early.level()).toBe(-127);
    await early.setGain(0.5);
    expect(host.callsOf("media_set_volume")).toEqual([]);
    await pc.setLocalDescription();

    const fire = (payload: object) => host.fire("media://event", payload);
    fire({
      type: "track",
      peer: "pc1",
      track: "rx7",
      mid: "0",
      streamId: "PA_alice|TR_a",
      trackId: "TR_a",
    });
    expect(tracks[0]?.track).toBe(early as unknown as MediaStreamTrack);
    expect(tracks[0]?.receiver).toBe(alice!.receiver);
    expect(tracks[0]?.transceiver).toBe(alice);
    expect(tracks[0]?.streams[0]?.id).toBe("PA_alice|TR_a");
    expect(await early.level()).toBe(-20);
    expect(host.callsOf("media_set_volume")[0]?.args).toEqual({
      track: "rx7",
      gain: 0.5,
    });
    expect(pc.getTransceivers()).toHaveLength(2);

    // Alice leaves and comes back on her section: a new track for a new stream.
    fire({ type: "trackended", track: "rx7" });
    expect(early.readyState).toBe("ended");
    await pc.setRemoteDescription({
      type: "offer",
      sdp: offer("PA_alice|TR_b TR_b", "sendonly"),
    });
    expect(bob?.direction).toBe("recvonly");
    fire({
      type: "track",
      peer: "pc1",
      track: "rx8",
      mid: "0",
      streamId: "PA_alice|TR_b",
      trackId: "TR_b",
    });
    expect(tracks[1]?.track).not.toBe(early);
    expect(tracks[1]?.track.id).toBe("TR_b");
    expect(alice!.receiver.track).toBe(tracks[1]?.track);
    expect(pc.getTransceivers()).toHaveLength(2);
  });

  it("stays the engine's, with each event delivered once, after livekit-client's adapter wraps it", async () => {
    // The adapter livekit-client loads takes this web view for Safari and
    // replaces the constructor with a wrapper and the handler properties with
    // accessors; the voice layer must still see the engine behind them.
    const { w, host } = shimmed();
    const bare = w as unknown as Record<string, unknown>;
    Object.assign(bare, {
      navigator: {
        userAgent:
          "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15",
        mediaDevices: w.navigator.mediaDevices,
      },
    });
    const { adapterFactory } = (await import(
      // @ts-expect-error -- the adapter ships no types for its factory
      "webrtc-adapter/src/js/adapter_factory.js"
    )) as {
      adapterFactory(o: { window: unknown }): {
        browserDetails: { browser: string };
      };
    };
    expect(adapterFactory({ window: w }).browserDetails.browser).toBe("safari");
    expect(usesHostMedia(w)).toBe(true);

    const pc = new w.RTCPeerConnection();
    const seen: (string | null)[] = [];
    pc.onicecandidate = (e) => seen.push(e.candidate?.candidate ?? null);
    await pc.setLocalDescription(await pc.createOffer());
    host.fire("media://event", {
      type: "icecandidate",
      peer: "pc1",
      candidate: "candidate:1 1 UDP 2 10.0.0.1 5000 typ host",
      sdpMLineIndex: 0,
    });
    expect(seen).toEqual(["candidate:1 1 UDP 2 10.0.0.1 5000 typ host"]);
  });

  it("lets media elements hold the engine's streams, which the engine plays itself", async () => {
    const host = engineHost();
    const w = { navigator: {}, HTMLMediaElement } as unknown as Window;
    expect(installHostMedia(w, host)).toBe(true);
    const element = document.createElement("audio");
    const stream = new HostMediaStream([]);
    element.srcObject = stream as unknown as MediaStream;
    expect(element.srcObject).toBe(stream);
    await expect(element.play()).resolves.toBeUndefined();
    await element.setSinkId("headphones");
    expect(host.callsOf("media_set_output_device")[0]?.args).toEqual({
      deviceId: "headphones",
    });
  });

  it("tells a page listening for device changes when a device comes or goes, and only then", async () => {
    vi.useFakeTimers();
    try {
      const host = engineHost();
      let devices = [
        { deviceId: "usb", kind: "audioinput", label: "USB" },
        { deviceId: "out", kind: "audiooutput", label: "Speakers" },
      ];
      host.on("media_devices", () => devices);
      const { w } = shimmed(host);
      let told = 0;
      w.navigator.mediaDevices.addEventListener("devicechange", () => told++);
      await vi.advanceTimersByTimeAsync(DEVICE_WATCH_MS * 2);
      expect(told).toBe(0);
      devices = devices.slice(1);
      await vi.advanceTimersByTimeAsync(DEVICE_WATCH_MS);
      expect(told).toBe(1);
      await vi.advanceTimersByTimeAsync(DEVICE_WATCH_MS * 2);
      expect(told).toBe(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it("gives the microphone test the engine's level of its own track", async () => {
    vi.useFakeTimers();
    try {
      const host = engineHost();
      let level = -127;
      host.on("media_levels", () => [
        { track: "rx9", level: 0, peak: 0 },
        { track: "mic1", level, peak: level },
      ]);
      const { w } = shimmed(host);
      Object.assign(w, { setInterval, clearInterval });
      const capture = await openMicCapture(
        {
          deviceId: "alsa_input.usb",
          echoCancellation: true,
          noiseSuppression: true,
          autoGainControl: true,
        },
        null,
        w,
      )();
      await vi.advanceTimersByTimeAsync(100);
      expect(capture.level()).toBeLessThan(SIGNAL_LEVEL);
      level = -9;
      await vi.advanceTimersByTimeAsync(100);
      expect(capture.level()).toBeCloseTo(levelOfDecibels(-9), 5);
      capture.stop();
      const asked = host.calls.length;
      await vi.advanceTimersByTimeAsync(200);
      expect(names(host).slice(-1)).toEqual(["media_stop_track"]);
      expect(host.calls.length).toBe(asked);
    } finally {
      vi.useRealTimers();
    }
  });
});
