/**
 * WebRTC in the standard shapes over the host's media engine, for a web view
 * that has none of its own: `RTCPeerConnection`, `RTCSessionDescription`,
 * `RTCIceCandidate`, `RTCDataChannel`, `MediaStream`/`MediaStreamTrack` and
 * `navigator.mediaDevices` for audio, so that livekit-client runs unchanged.
 * Media never passes through the page: the engine captures, sends, receives
 * and plays; these objects name what it holds. Video and screen capture are
 * refused with a sentence.
 */
import type { HostBridge } from "../host/bridge";
import { HostDataChannel } from "./hostDataChannel";
import { Engine } from "./hostEngine";
import {
  HostIceCandidate,
  HostPeerConnection,
  HostRtpReceiver,
  HostRtpSender,
  HostRtpTransceiver,
  HostSessionDescription,
} from "./hostPeer";
import {
  HostMediaDevices,
  HostMediaStream,
  HostMediaStreamTrack,
} from "./hostTrack";

// What the pages and their tests use of the engine's objects.
export { VIDEO_UNSUPPORTED } from "./hostEngine";
export {
  DEVICE_WATCH_MS,
  HostMediaStream,
  HostMediaStreamTrack,
} from "./hostTrack";

/** The streams media elements were given, and whether those play through the engine. */
function patchMediaElements(w: Window, engine: Engine) {
  const proto = (
    w as unknown as {
      HTMLMediaElement?: { prototype: HTMLMediaElement };
    }
  ).HTMLMediaElement?.prototype;
  if (!proto) return;
  const native = Object.getOwnPropertyDescriptor(proto, "srcObject");
  const streams = new WeakMap<HTMLMediaElement, HostMediaStream>();
  Object.defineProperty(proto, "srcObject", {
    configurable: true,
    get(this: HTMLMediaElement) {
      return streams.get(this) ?? native?.get?.call(this) ?? null;
    },
    set(this: HTMLMediaElement, value: unknown) {
      if (value instanceof HostMediaStream) {
        streams.set(this, value);
        return;
      }
      streams.delete(this);
      native?.set?.call(this, value);
    },
  });
  const play = proto.play;
  // The engine plays received audio itself: an element holding it only stands for it.
  proto.play = function (this: HTMLMediaElement) {
    if (streams.has(this)) return Promise.resolve();
    return play.call(this);
  };
  // One output for everything the engine plays.
  proto.setSinkId = function (this: HTMLMediaElement, sinkId: string) {
    return engine.call("media_set_output_device", {
      deviceId: sinkId === "default" ? "" : sinkId,
    });
  };
}

/**
 * Whether this window's peer connections are the engine's. Libraries may wrap
 * the constructor (keeping its prototype), so the prototype is what tells.
 */
export function usesHostMedia(w: Window = window): boolean {
  const made = (w as unknown as { RTCPeerConnection?: { prototype?: unknown } })
    .RTCPeerConnection?.prototype;
  return installed.has(w) && made instanceof HostPeerConnection;
}

const installed = new WeakMap<Window, Engine>();

/**
 * Where the engine plays everything it receives ("" or "default" for the
 * system's choice). livekit-client takes this web view for Safari and will
 * not switch outputs itself.
 */
export function setHostOutputDevice(
  deviceId: string,
  w: Window = window,
): Promise<void> {
  const engine = installed.get(w);
  if (!engine) return Promise.reject(new Error("no host media here"));
  return engine.call("media_set_output_device", {
    deviceId: deviceId === "default" ? "" : deviceId,
  });
}

/**
 * Offers the engine in the standard shapes where the web view lacks WebRTC
 * and the page runs in the program; returns whether it did.
 */
export function installHostMedia(w: Window, host: HostBridge): boolean {
  const g = w as unknown as Record<string, unknown>;
  if (typeof g.RTCPeerConnection === "function" || !host.isDesktop)
    return false;
  const engine = new Engine(host);
  class RTCPeerConnection extends HostPeerConnection {
    constructor(config?: RTCConfiguration) {
      super(engine, config);
    }
  }
  installed.set(w, engine);
  Object.assign(g, {
    RTCPeerConnection,
    RTCSessionDescription: HostSessionDescription,
    RTCIceCandidate: HostIceCandidate,
    RTCDataChannel: HostDataChannel,
    RTCRtpSender: HostRtpSender,
    RTCRtpReceiver: HostRtpReceiver,
    RTCRtpTransceiver: HostRtpTransceiver,
    MediaStream: HostMediaStream,
    MediaStreamTrack: HostMediaStreamTrack,
  });
  const devices = new HostMediaDevices(engine);
  Object.defineProperty(w.navigator, "mediaDevices", {
    configurable: true,
    get: () => devices,
  });
  patchMediaElements(w, engine);
  return true;
}

/** Whether the engine can run, and the sentence saying why not. */
export function hostMediaStatus(
  host: HostBridge,
): Promise<{ available: boolean; message: string }> {
  return host.invoke("media_status");
}
