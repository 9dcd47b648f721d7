// A small room client for the media server's tests: the same signalling a
// LiveKit client speaks on /rtc (protobuf over a WebSocket, a publisher and
// a subscriber peer connection), on werift, with a tone generator in place
// of a microphone and a level meter on every track it receives.
import { createRequire } from "node:module";

import {
  AddTrackRequest,
  LeaveRequest,
  MuteTrackRequest,
  SessionDescription,
  SignalRequest,
  SignalResponse,
  SignalTarget,
  TrackSource,
  TrackType,
  TrickleRequest,
} from "@livekit/protocol";
import {
  MediaStreamTrack,
  RTCPeerConnection,
  RTCRtpCodecParameters,
  RtpHeader,
  RtpPacket,
} from "werift";
import WebSocket from "ws";

import { LevelMeter } from "../lib/media/levels.mjs";
import { closePeer } from "../lib/media/server.mjs";

const OpusScript = createRequire(import.meta.url)("opusscript");
const FRAME = 960; // 20 ms at 48 kHz

const config = (stunUrl) => ({
  codecs: {
    audio: [
      new RTCRtpCodecParameters({
        mimeType: "audio/opus",
        clockRate: 48000,
        channels: 2,
      }),
    ],
  },
  iceUseIpv6: false,
  iceServers: stunUrl ? [{ urls: stunUrl }] : [],
  iceAdditionalHostAddresses: ["127.0.0.1"],
});

export class RoomClient {
  // Opens the signal connection; resolves with the client once the join
  // answer is in, rejects with the HTTP status when the upgrade is refused.
  static async open(url, token) {
    const client = await RoomClient.connect(url, token);
    await client.next("join");
    return client;
  }

  // The signal connection alone, as soon as the upgrade succeeds; `query`
  // adds parameters (a resume's reconnect=1).
  static connect(url, token, query = {}) {
    const client = new RoomClient();
    const params = new URLSearchParams({
      access_token: token,
      protocol: "16",
      ...query,
    });
    const ws = new WebSocket(`${url}/rtc?${params}`);
    client.ws = ws;
    ws.binaryType = "nodebuffer";
    // One message at a time: a candidate must not overtake its description.
    let chain = Promise.resolve();
    ws.on("message", (data) => {
      const response = SignalResponse.fromBinary(new Uint8Array(data));
      chain = chain.then(() => client.receive(response));
    });
    ws.on("close", () => {
      client.closed = true;
      client.wake();
    });
    return new Promise((resolve, reject) => {
      ws.once("unexpected-response", (_req, res) =>
        reject(Object.assign(new Error("refused"), { status: res.statusCode })),
      );
      ws.once("error", reject);
      ws.once("open", () => resolve(client));
    });
  }

  constructor() {
    this.messages = [];
    this.waiters = new Set();
    this.closed = false;
    this.received = new Map(); // stream id → { packets, meter }
    this.publisher = null;
    this.subscriber = null;
    this.tone = { frequency: 0 };
  }

  get sid() {
    return this.messages.find((m) => m.case === "join").value.participant.sid;
  }

  send(message) {
    this.ws.send(new SignalRequest({ message }).toBinary());
  }

  wake() {
    for (const w of this.waiters) w();
  }

  // Resolves when `predicate` holds; every message and track event wakes it.
  until(predicate, what = "condition") {
    return new Promise((resolve, reject) => {
      const check = () => {
        let value;
        try {
          value = predicate();
        } catch (error) {
          this.waiters.delete(check);
          return reject(error);
        }
        if (value) {
          this.waiters.delete(check);
          resolve(value);
        } else if (this.closed && what !== "close") {
          this.waiters.delete(check);
          reject(new Error(`signal closed while waiting for ${what}`));
        }
      };
      this.waiters.add(check);
      check();
    });
  }

  next(kind, test = () => true) {
    return this.until(
      () => this.messages.find((m) => m.case === kind && test(m.value))?.value,
      kind,
    );
  }

  async receive(response) {
    const { case: kind, value } = response.message;
    if (!kind) return;
    this.messages.push({ case: kind, value });
    if (kind === "offer") await this.answerSubscriber(value);
    if (kind === "answer")
      await this.publisher.setRemoteDescription({
        type: "answer",
        sdp: value.sdp,
      });
    if (kind === "trickle") {
      const pc =
        value.target === SignalTarget.SUBSCRIBER
          ? this.subscriber
          : this.publisher;
      const init = JSON.parse(value.candidateInit);
      if (pc && init.candidate) await pc.addIceCandidate(init).catch(() => {});
    }
    this.wake();
  }

  peer(target) {
    const join = this.messages.find((m) => m.case === "join").value;
    const pc = new RTCPeerConnection(config(join.iceServers[0]?.urls[0]));
    pc.onicecandidate = ({ candidate }) => {
      if (!candidate) return;
      this.send({
        case: "trickle",
        value: new TrickleRequest({
          candidateInit: JSON.stringify(candidate.toJSON()),
          target,
        }),
      });
    };
    pc.connectionStateChange.subscribe(() => this.wake());
    return pc;
  }

  async answerSubscriber(offer) {
    if (!this.subscriber) {
      this.subscriber = this.peer(SignalTarget.SUBSCRIBER);
      this.subscriber.ontrack = ({ track, streams }) => {
        const id = streams?.[0]?.id ?? track.streamId;
        const entry = { packets: 0, meter: new LevelMeter() };
        this.received.set(id, entry);
        track.onReceiveRtp.subscribe((rtp) => {
          entry.packets += 1;
          entry.meter.push(rtp.payload);
          this.wake();
        });
        this.wake();
      };
    }
    await this.subscriber.setRemoteDescription({
      type: "offer",
      sdp: offer.sdp,
    });
    const answer = await this.subscriber.createAnswer();
    await this.subscriber.setLocalDescription(answer);
    this.send({
      case: "answer",
      value: new SessionDescription({
        type: "answer",
        sdp: this.subscriber.localDescription.sdp,
      }),
    });
  }

  // Announces a microphone track and sends Opus frames of a sine at
  // `this.tone.frequency` (0: silence) every 20 ms once connected.
  async publishTone(frequency) {
    this.tone.frequency = frequency;
    this.send({
      case: "addTrack",
      value: new AddTrackRequest({
        cid: "mic-1",
        name: "microphone",
        type: TrackType.AUDIO,
        source: TrackSource.MICROPHONE,
      }),
    });
    const published = await this.next("trackPublished");
    this.publisher = this.peer(SignalTarget.PUBLISHER);
    const track = new MediaStreamTrack({ kind: "audio" });
    this.publisher.addTransceiver(track, { direction: "sendonly" });
    const offer = await this.publisher.createOffer();
    await this.publisher.setLocalDescription(offer);
    this.send({
      case: "offer",
      value: new SessionDescription({
        type: "offer",
        sdp: this.publisher.localDescription.sdp,
        id: 1,
      }),
    });
    await this.until(
      () => this.publisher.connectionState === "connected",
      "publisher connected",
    );
    const encoder = new OpusScript(48000, 1, OpusScript.Application.AUDIO);
    const pcm = Buffer.alloc(FRAME * 2);
    let sample = 0;
    let sequenceNumber = 1;
    this.timer = setInterval(() => {
      for (let i = 0; i < FRAME; i++, sample++) {
        const s = this.tone.frequency
          ? 0.3 * Math.sin((2 * Math.PI * this.tone.frequency * sample) / 48000)
          : 0;
        pcm.writeInt16LE(Math.round(s * 32767), i * 2);
      }
      const header = new RtpHeader({
        payloadType: 111,
        sequenceNumber: sequenceNumber++ & 0xffff,
        timestamp: (sample - FRAME) >>> 0,
        ssrc: 1234,
      });
      track.writeRtp(new RtpPacket(header, encoder.encode(pcm, FRAME)));
    }, 20);
    this.encoder = encoder;
    return published.track;
  }

  mute(trackSid, muted) {
    this.send({
      case: "mute",
      value: new MuteTrackRequest({ sid: trackSid, muted }),
    });
  }

  leave() {
    this.send({ case: "leave", value: new LeaveRequest({}) });
  }

  async close() {
    clearInterval(this.timer);
    this.encoder?.delete?.();
    this.ws.terminate();
    await Promise.all(
      [this.publisher, this.subscriber].filter(Boolean).map(closePeer),
    );
  }
}
