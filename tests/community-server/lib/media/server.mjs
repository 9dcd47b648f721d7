// A loopback media server for voice rooms: LiveKit's signalling protocol
// (protobuf SignalRequest/SignalResponse over a WebSocket at /rtc), one
// publisher and one subscriber peer connection per participant, and audio
// forwarded from every publisher to every other participant in the room.
// Speaking levels come from decoding what each participant sends.
//
// Only the two-connection signalling path is offered: /rtc/v1 answers 404,
// which current clients read as "use /rtc". A resume after a dropped
// connection is answered with a leave asking for a full reconnect.
import { randomBytes } from "node:crypto";
import { createServer } from "node:http";

import {
  DisconnectReason,
  ICEServer,
  JoinResponse,
  LeaveRequest,
  LeaveRequest_Action,
  ParticipantInfo,
  ParticipantInfo_State,
  ParticipantPermission,
  ParticipantUpdate,
  Pong,
  Room,
  ServerInfo,
  ServerInfo_Edition,
  SessionDescription,
  SignalRequest,
  SignalResponse,
  SignalTarget,
  SpeakerInfo,
  SpeakersChanged,
  TrackInfo,
  TrackPublishedResponse,
  TrackType,
  TrickleRequest,
} from "@livekit/protocol";
import {
  MediaStreamTrack,
  RTCPeerConnection,
  RTCRtpCodecParameters,
} from "werift";
import { WebSocketServer } from "ws";

import { LevelMeter } from "./levels.mjs";
import { startStunResponder } from "./stun.mjs";
import { verifyRoomToken } from "./token.mjs";

const HOST = "127.0.0.1";
const PROTOCOL_VERSION = 16;
const SPEAKER_TICK_MS = 100;

const newSid = (prefix) => `${prefix}_${randomBytes(6).toString("hex")}`;

function peerConfig(stunUrl) {
  return {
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
    iceServers: [{ urls: stunUrl }],
    // Everything runs on this machine: offer loopback too, so the call works
    // on a host whose only interface is lo.
    iceAdditionalHostAddresses: [HOST],
  };
}

// werift's close leaves each sender's and receiver's report loop running,
// which keeps the process alive: stop them first.
export function closePeer(pc) {
  for (const t of pc.getTransceivers()) {
    t.sender.stop();
    t.receiver.stop?.();
  }
  return pc.close().catch(() => {});
}

// A subscriber's re-offer as an SFU sends it (JSEP): every section once
// negotiated stays, in its place; a section whose track went is marked
// inactive but keeps its port and its place in the bundle, so the connection
// carries on when every track of it has gone, and a later track may use the
// section again. werift would reject such a section (port 0) and leave it out
// of the bundle, and with the last one the transport would go.
export function keepSections(sdp) {
  const [head, ...sections] = sdp.split(/(?=^m=)/m);
  const mids = [];
  const kept = sections.map((section) => {
    const mid = section.match(/^a=mid:(\S+)/m)?.[1];
    if (mid !== undefined) mids.push(mid);
    return /^a=inactive/m.test(section)
      ? section.replace(/^(m=\S+) 0 /, "$1 9 ")
      : section;
  });
  const bundle = `a=group:BUNDLE ${mids.join(" ")}\r\n`;
  const top = /^a=group:BUNDLE.*\r?\n/m.test(head)
    ? head.replace(/^a=group:BUNDLE.*\r?\n/m, bundle)
    : head.replace(/^(t=.*\r?\n)/m, `$1${bundle}`);
  return mids.length ? top + kept.join("") : sdp;
}

function send(ws, message) {
  if (ws.readyState !== ws.OPEN) return;
  ws.send(new SignalResponse({ message }).toBinary());
}

class Participant {
  constructor(room, ws, claims) {
    this.room = room;
    this.ws = ws;
    this.sid = newSid("PA");
    this.identity = String(claims.sub);
    this.name = String(claims.name ?? claims.sub);
    this.joinedAt = BigInt(Math.floor(Date.now() / 1000));
    this.tracks = new Map(); // track sid → { info, remote, meter }
    this.pendingByCid = new Map(); // client's track id → TrackInfo awaiting its media
    this.forwards = new Map(); // publisher's track sid → our subscriber-side sender
    this.state = ParticipantInfo_State.JOINED;
    this.speaking = false;
    this.level = 0;
    this.publisher = new RTCPeerConnection(peerConfig(room.stunUrl));
    this.subscriber = new RTCPeerConnection(peerConfig(room.stunUrl));
    this.negotiating = false;
    this.renegotiate = false;
    this.heldCandidates = {
      [SignalTarget.PUBLISHER]: null,
      [SignalTarget.SUBSCRIBER]: null,
    };
    this.publisher.onicecandidate = ({ candidate }) =>
      this.trickle(candidate, SignalTarget.PUBLISHER);
    this.subscriber.onicecandidate = ({ candidate }) =>
      this.trickle(candidate, SignalTarget.SUBSCRIBER);
    this.publisher.ontrack = ({ track }) => this.onRemoteTrack(track);
  }

  info() {
    return new ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      state: this.state,
      joinedAt: this.joinedAt,
      tracks: [...this.tracks.values()].map((t) => t.info),
      isPublisher: this.tracks.size > 0,
      permission: new ParticipantPermission({
        canSubscribe: true,
        canPublish: true,
        canPublishData: true,
      }),
    });
  }

  // Candidates gathered while a description is being made wait for it: a
  // client drops candidates for a connection it has not created yet.
  trickle(candidate, target) {
    if (!candidate) return;
    const json = candidate.toJSON ? candidate.toJSON() : candidate;
    const message = {
      case: "trickle",
      value: new TrickleRequest({
        candidateInit: JSON.stringify(json),
        target,
      }),
    };
    const held = this.heldCandidates[target];
    if (held) held.push(message);
    else send(this.ws, message);
  }

  holdCandidates(target) {
    this.heldCandidates[target] ??= [];
  }

  releaseCandidates(target) {
    const held = this.heldCandidates[target] ?? [];
    this.heldCandidates[target] = null;
    for (const message of held) send(this.ws, message);
  }

  async handle(request) {
    const { case: kind, value } = request.message;
    switch (kind) {
      case "offer":
        return this.answerPublisher(value);
      case "answer":
        await this.subscriber.setRemoteDescription({
          type: "answer",
          sdp: value.sdp,
        });
        this.negotiating = false;
        if (this.renegotiate) return this.offerSubscriber();
        return;
      case "trickle": {
        const pc =
          value.target === SignalTarget.SUBSCRIBER
            ? this.subscriber
            : this.publisher;
        const init = JSON.parse(value.candidateInit || "{}");
        if (init.candidate) await pc.addIceCandidate(init).catch(() => {});
        return;
      }
      case "addTrack": {
        const info = new TrackInfo({
          sid: newSid("TR"),
          type: value.type,
          name: value.name,
          source: value.source,
          muted: value.muted,
          mimeType: "audio/opus",
          stream: value.stream,
        });
        this.pendingByCid.set(value.cid, info);
        send(this.ws, {
          case: "trackPublished",
          value: new TrackPublishedResponse({ cid: value.cid, track: info }),
        });
        return;
      }
      case "mute": {
        const track = this.tracks.get(value.sid);
        if (track) {
          track.info.muted = value.muted;
          this.room.broadcastUpdate([this]);
        }
        return;
      }
      case "ping":
        return send(this.ws, { case: "pong", value: BigInt(Date.now()) });
      case "pingReq":
        return send(this.ws, {
          case: "pongResp",
          value: new Pong({
            lastPingTimestamp: value.timestamp,
            timestamp: BigInt(Date.now()),
          }),
        });
      case "leave":
        return this.room.remove(this, DisconnectReason.CLIENT_INITIATED);
      default:
        // Layers, subscriptions, settings and metadata do not change what a
        // loopback server forwards.
        return;
    }
  }

  async answerPublisher(offer) {
    this.holdCandidates(SignalTarget.PUBLISHER);
    await this.publisher.setRemoteDescription({
      type: "offer",
      sdp: offer.sdp,
    });
    const answer = await this.publisher.createAnswer();
    await this.publisher.setLocalDescription(answer);
    send(this.ws, {
      case: "answer",
      value: new SessionDescription({
        type: "answer",
        sdp: this.publisher.localDescription.sdp,
        id: offer.id,
      }),
    });
    this.releaseCandidates(SignalTarget.PUBLISHER);
  }

  // Media arrived on the publisher connection: it belongs to the oldest
  // announced audio track still without media.
  onRemoteTrack(remote) {
    if (remote.kind !== "audio") return;
    const [cid, info] =
      [...this.pendingByCid].find(([, i]) => i.type === TrackType.AUDIO) ?? [];
    if (!info) return;
    this.pendingByCid.delete(cid);
    const meter = new LevelMeter();
    const track = { info, remote, meter, received: 0 };
    this.tracks.set(info.sid, track);
    // Forwarded first: decoding for the level meter is the slowest step here,
    // and nobody's sound should wait for it.
    remote.onReceiveRtp.subscribe((rtp) => {
      track.received++;
      for (const other of this.room.participants) {
        const out = other !== this && other.forwards.get(info.sid);
        if (!out) continue;
        out.writeRtp(rtp.clone());
        out.forwarded++;
      }
      meter.push(rtp.payload);
    });
    this.room.broadcastUpdate([this]);
    for (const other of this.room.participants)
      if (other !== this) other.subscribe(this, track);
  }

  // Start receiving a publisher's track on our subscriber connection. The
  // stream id "<participant sid>|<track sid>" is how clients map media to
  // the participant and publication.
  subscribe(publisher, track) {
    if (this.forwards.has(track.info.sid)) return;
    const out = new MediaStreamTrack({
      kind: "audio",
      streamId: `${publisher.sid}|${track.info.sid}`,
    });
    const transceiver = this.subscriber.addTransceiver(out, {
      direction: "sendonly",
    });
    out.transceiver = transceiver;
    out.forwarded = 0;
    this.forwards.set(track.info.sid, out);
    this.offerSubscriber();
  }

  unsubscribe(trackSid) {
    const out = this.forwards.get(trackSid);
    if (!out) return;
    this.forwards.delete(trackSid);
    out.stop();
    try {
      this.subscriber.removeTrack(out.transceiver.sender);
    } catch {
      out.transceiver.setDirection("inactive");
    }
    this.offerSubscriber();
  }

  async offerSubscriber() {
    if (this.state === ParticipantInfo_State.DISCONNECTED) return;
    if (this.negotiating) {
      this.renegotiate = true;
      return;
    }
    this.negotiating = true;
    this.renegotiate = false;
    this.holdCandidates(SignalTarget.SUBSCRIBER);
    const offer = await this.subscriber.createOffer();
    await this.subscriber.setLocalDescription({
      type: "offer",
      sdp: keepSections(offer.sdp),
    });
    send(this.ws, {
      case: "offer",
      value: new SessionDescription({
        type: "offer",
        sdp: this.subscriber.localDescription.sdp,
      }),
    });
    this.releaseCandidates(SignalTarget.SUBSCRIBER);
  }

  close() {
    this.state = ParticipantInfo_State.DISCONNECTED;
    for (const t of this.tracks.values()) t.meter.close();
    for (const out of this.forwards.values()) out.stop();
    closePeer(this.publisher);
    closePeer(this.subscriber);
  }
}

class MediaRoom {
  constructor(name, faults, stunUrl) {
    this.name = name;
    this.stunUrl = stunUrl;
    this.sid = newSid("RM");
    this.faults = faults;
    this.participants = new Set();
    this.createdAt = BigInt(Math.floor(Date.now() / 1000));
  }

  info() {
    return new Room({
      sid: this.sid,
      name: this.name,
      numParticipants: this.participants.size,
      creationTime: this.createdAt,
    });
  }

  add(participant) {
    // A second connection for the same identity replaces the first, as a
    // member who rejoins must not be in the room twice.
    for (const other of this.participants)
      if (other.identity === participant.identity)
        this.remove(other, DisconnectReason.DUPLICATE_IDENTITY);
    this.participants.add(participant);
  }

  remove(participant, reason) {
    if (!this.participants.delete(participant)) return;
    participant.close();
    if (participant.ws.readyState === participant.ws.OPEN) {
      send(participant.ws, {
        case: "leave",
        value: new LeaveRequest({
          reason,
          action: LeaveRequest_Action.DISCONNECT,
        }),
      });
      participant.ws.close();
    }
    for (const other of this.participants)
      for (const sid of participant.tracks.keys()) other.unsubscribe(sid);
    this.broadcastUpdate([participant]);
  }

  broadcastUpdate(changed) {
    const update = new ParticipantUpdate({
      participants: changed.map((p) => p.info()),
    });
    for (const p of this.participants)
      send(p.ws, { case: "update", value: update });
  }

  // Who is speaking now, from the decoded levels; only changes go out.
  tickSpeakers() {
    const changed = [];
    for (const p of this.participants) {
      const loud = [...p.tracks.values()].filter(
        (t) => !t.info.muted && t.meter.active,
      );
      const speaking = loud.length > 0;
      const level = Math.max(0, ...loud.map((t) => t.meter.level));
      p.level = speaking ? level : 0;
      if (speaking !== p.speaking) {
        p.speaking = speaking;
        changed.push(
          new SpeakerInfo({
            sid: p.sid,
            level: speaking ? level : 0,
            active: speaking,
          }),
        );
      }
    }
    if (!changed.length) return;
    const message = new SpeakersChanged({ speakers: changed });
    for (const p of this.participants)
      send(p.ws, { case: "speakersChanged", value: message });
  }
}

export async function startMediaServer({ secret, port = 0 } = {}) {
  if (!secret)
    throw new Error(
      "a media server needs the secret its tokens are signed with",
    );
  const rooms = new Map();
  // werift always asks a STUN server (a public one unless told): this one
  // answers at once, so gathering never waits on an unreachable host.
  const stun = await startStunResponder(HOST);
  const faults = { refuseToken: null, delayJoinMs: 0 };
  const roomOf = (name) => {
    if (!rooms.has(name))
      rooms.set(name, new MediaRoom(name, faults, stun.url));
    return rooms.get(name);
  };

  const check = (url) => {
    if (faults.refuseToken) return { status: 401, error: faults.refuseToken };
    const { claims, error } = verifyRoomToken(
      secret,
      url.searchParams.get("access_token"),
    );
    return error ? { status: 401, error } : { claims };
  };

  const http = createServer((req, res) => {
    const url = new URL(req.url, `http://${HOST}`);
    // Clients ask here why an upgrade failed: 404 on the newer path makes
    // them fall back to /rtc; 401 carries the refusal's reason. Pages ask
    // from their own origin, so the answer must be readable across origins.
    const headers = {
      "content-type": "text/plain",
      "access-control-allow-origin": "*",
    };
    if (url.pathname === "/rtc/validate") {
      const { status = 200, error } = check(url);
      res.writeHead(status, headers).end(error ?? "success");
      return;
    }
    res.writeHead(404, headers).end("not found");
  });
  const wss = new WebSocketServer({ noServer: true });
  http.on("upgrade", (req, socket, head) => {
    const url = new URL(req.url, `http://${HOST}`);
    const refuse = (status, text) => {
      socket.end(
        `HTTP/1.1 ${status} ${text}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`,
      );
    };
    if (url.pathname !== "/rtc") return refuse(404, "Not Found");
    const { status, claims } = check(url);
    if (status) return refuse(status, "Unauthorized");
    wss.handleUpgrade(req, socket, head, (ws) => accept(ws, url, claims));
  });

  async function accept(ws, url, claims) {
    if (url.searchParams.get("reconnect") === "1") {
      // No resume here: the client must join afresh.
      send(ws, {
        case: "leave",
        value: new LeaveRequest({
          canReconnect: true,
          reason: DisconnectReason.STATE_MISMATCH,
          action: LeaveRequest_Action.RECONNECT,
        }),
      });
      ws.close();
      return;
    }
    if (faults.delayJoinMs)
      await new Promise((r) => setTimeout(r, faults.delayJoinMs));
    if (ws.readyState !== ws.OPEN) return;
    const room = roomOf(String(claims.video.room));
    const participant = new Participant(room, ws, claims);
    const queue = [];
    let busy = false;
    let joined = false;
    // Requests are handled one at a time: an answer must not overtake the
    // offer it answers.
    const pump = async () => {
      if (busy || !joined) return;
      busy = true;
      while (queue.length) {
        try {
          await participant.handle(queue.shift());
        } catch {
          // A malformed request from a test client ends nothing but itself.
        }
      }
      busy = false;
    };
    ws.on("message", (data, isBinary) => {
      if (!isBinary) return;
      try {
        const request = SignalRequest.fromBinary(new Uint8Array(data));
        if (request.message.case) queue.push(request);
      } catch {
        return;
      }
      pump();
    });
    ws.on("close", () =>
      room.remove(participant, DisconnectReason.CLIENT_INITIATED),
    );
    const others = [...room.participants].map((p) => p.info());
    room.add(participant);
    send(ws, {
      case: "join",
      value: new JoinResponse({
        room: room.info(),
        participant: participant.info(),
        otherParticipants: others,
        serverVersion: "1.9.0",
        subscriberPrimary: false,
        iceServers: [new ICEServer({ urls: [room.stunUrl] })],
        pingTimeout: 15,
        pingInterval: 5,
        serverInfo: new ServerInfo({
          edition: ServerInfo_Edition.Standard,
          version: "1.9.0",
          protocol: PROTOCOL_VERSION,
        }),
      }),
    });
    room.broadcastUpdate([participant]);
    // The ticks send only changes, so a newcomer (or a member back after a
    // dropped connection) is told who is speaking already.
    const speakers = [...room.participants]
      .filter((p) => p !== participant && p.speaking)
      .map(
        (p) => new SpeakerInfo({ sid: p.sid, level: p.level, active: true }),
      );
    if (speakers.length)
      send(ws, {
        case: "speakersChanged",
        value: new SpeakersChanged({ speakers }),
      });
    joined = true;
    pump();
    for (const other of room.participants)
      if (other !== participant)
        for (const track of other.tracks.values())
          participant.subscribe(other, track);
  }

  const ticker = setInterval(() => {
    for (const room of rooms.values()) room.tickSpeakers();
  }, SPEAKER_TICK_MS);
  ticker.unref();

  await new Promise((resolve, reject) => {
    http.once("error", reject);
    http.listen(port, HOST, resolve);
  });
  const address = http.address();
  // Connections cut without a leave, as a crashed media server would; the
  // others in the room learn of it as a disconnect.
  const cut = (identity) => {
    for (const room of rooms.values())
      for (const p of [...room.participants])
        if (identity === undefined || p.identity === identity) p.ws.terminate();
  };

  return {
    url: `ws://${HOST}:${address.port}`,
    port: address.port,
    stunUrl: stun.url,
    // refuseToken {reason}: every join is refused as unauthorised;
    // dropMedia {identity?}: that member's (or every) signal and peer
    // connection is cut at once; delayJoin {ms}: the join answer waits.
    fault(name, options = {}) {
      switch (name) {
        case "refuseToken":
          faults.refuseToken = options.reason ?? "token refused by test";
          return;
        case "dropMedia":
          cut(options.identity);
          return;
        case "delayJoin":
          faults.delayJoinMs = options.ms ?? 0;
          return;
        default:
          throw new Error(`unknown media fault ${name}`);
      }
    },
    clearFaults() {
      Object.assign(faults, { refuseToken: null, delayJoinMs: 0 });
    },
    // Each room's members: identity, whether they speak, their tracks.
    rooms() {
      return Object.fromEntries(
        [...rooms].map(([name, room]) => [
          name,
          [...room.participants].map((p) => ({
            identity: p.identity,
            name: p.name,
            sid: p.sid,
            speaking: p.speaking,
            publisher: p.publisher.connectionState,
            subscriber: p.subscriber.connectionState,
            tracks: [...p.tracks.values()].map((t) => ({
              sid: t.info.sid,
              muted: t.info.muted,
              received: t.received,
              // The decoded loudness of the latest packets (RMS, 0 to 1):
              // whether a sender sends sound or silence.
              level: t.meter.level,
            })),
            forwarded: Object.fromEntries(
              [...p.forwards].map(([sid, out]) => [sid, out.forwarded]),
            ),
          })),
        ]),
      );
    },
    async close() {
      clearInterval(ticker);
      for (const room of rooms.values())
        for (const p of [...room.participants]) {
          room.participants.delete(p);
          p.close();
          p.ws.terminate();
        }
      for (const client of wss.clients) client.terminate();
      http.closeAllConnections?.();
      await new Promise((resolve) => http.close(() => resolve()));
      await stun.close();
    },
  };
}
