/** What this runtime offers for voice, and the media helpers the voice layer is given. */
import type { MediaDeviceLike } from "../../base/voice/devices";
import type { MicCapture } from "../../base/voice/micTest";
import type {
  AudioCapture,
  StreamLike,
  VoiceRoomFactory,
} from "../../base/voice/room";
import type { ToneContext } from "../../base/voice/sounds";
import { VoiceUnavailableError } from "../../base/voice/room";
import type { HostBridge } from "../host/bridge";
import { hostMediaStatus, usesHostMedia } from "./hostRtc";

export interface VoiceSupport {
  /** WebRTC and microphone capture are both there. */
  available: boolean;
  peerConnection: boolean;
  microphone: boolean;
  displayCapture: boolean;
  outputSelection: boolean;
  /** The video codecs the runtime can send. */
  codecMimeTypes: string[] | null;
  userAgent: string;
}

export function probeVoiceSupport(w: Window = window): VoiceSupport {
  const g = w as unknown as Record<string, unknown>;
  const peerConnection = typeof g.RTCPeerConnection === "function";
  const md = w.navigator?.mediaDevices as MediaDevices | undefined;
  const microphone = typeof md?.getUserMedia === "function";
  const displayCapture = typeof md?.getDisplayMedia === "function";
  const outputSelection =
    typeof (
      g.HTMLMediaElement as { prototype?: Record<string, unknown> } | undefined
    )?.prototype?.setSinkId === "function";
  let codecMimeTypes: string[] | null;
  try {
    const sender = g.RTCRtpSender as
      | {
          getCapabilities?: (
            kind: string,
          ) => { codecs: { mimeType: string }[] } | null;
        }
      | undefined;
    const caps = sender?.getCapabilities?.("video");
    codecMimeTypes = caps ? caps.codecs.map((c) => c.mimeType) : null;
  } catch {
    codecMimeTypes = null;
  }
  return {
    available: peerConnection && microphone,
    peerConnection,
    microphone,
    displayCapture,
    outputSelection,
    codecMimeTypes,
    userAgent: w.navigator?.userAgent ?? "",
  };
}

/** Loads the media library the first time a room is made. */
export const liveKitRooms: VoiceRoomFactory = async (setup, observer) => {
  const { makeLiveKitRoom } = await import("./livekit");
  return makeLiveKitRoom(setup, observer);
};

/**
 * Rooms over the host's media engine where it stands in for the web view's
 * WebRTC: a machine without the engine's parts is told which are missing.
 */
export function hostCheckedRooms(
  host: HostBridge,
  w: Window = window,
): VoiceRoomFactory {
  return async (setup, observer) => {
    if (usesHostMedia(w)) {
      const status = await hostMediaStatus(host);
      if (!status.available) throw new VoiceUnavailableError(status.message);
    }
    return liveKitRooms(setup, observer);
  };
}

/** Lists devices without asking for permission. */
export async function listAudioDevices(
  w: Window = window,
): Promise<MediaDeviceLike[]> {
  const md = w.navigator?.mediaDevices;
  if (!md?.enumerateDevices) return [];
  const all = await md.enumerateDevices();
  return all.map((d) => ({
    kind: d.kind,
    deviceId: d.deviceId,
    label: d.label,
  }));
}

export function screenCapture(w: Window = window) {
  const md = w.navigator?.mediaDevices;
  if (!md?.getDisplayMedia) return undefined;
  return async (constraints: {
    video: boolean | { width: number; height: number; frameRate: number };
    audio: boolean;
  }): Promise<StreamLike> =>
    (await md.getDisplayMedia(
      constraints as DisplayMediaStreamOptions,
    )) as unknown as StreamLike;
}

/** Opens the microphone for the test, with an analyser over 512 samples. */
export function openMicCapture(
  capture: AudioCapture,
  hearYourself: { outputDeviceId: string } | null,
  w: Window = window,
): () => Promise<MicCapture> {
  return async () => {
    const md = w.navigator?.mediaDevices;
    const Ctx = (w as unknown as { AudioContext?: typeof AudioContext })
      .AudioContext;
    if (!md?.getUserMedia || !Ctx)
      throw Object.assign(new Error("no microphone capture"), {
        name: "NotSupportedError",
      });
    const { deviceId, ...flags } = capture;
    const stream = await md.getUserMedia({
      audio: {
        ...flags,
        ...(deviceId ? { deviceId: { exact: deviceId } } : {}),
      },
    });
    const ctx = new Ctx();
    const source = ctx.createMediaStreamSource(stream);
    const analyser = ctx.createAnalyser();
    analyser.fftSize = 512;
    source.connect(analyser);
    let echo: HTMLAudioElement | null = null;
    if (hearYourself) {
      echo = w.document.createElement("audio");
      echo.srcObject = stream;
      const sink = (
        echo as unknown as { setSinkId?: (id: string) => Promise<void> }
      ).setSinkId;
      if (hearYourself.outputDeviceId && sink)
        void sink.call(echo, hearYourself.outputDeviceId).catch(() => {});
      void echo.play().catch(() => {});
    }
    return {
      read: (into) =>
        analyser.getByteTimeDomainData(into as Uint8Array<ArrayBuffer>),
      stop: () => {
        for (const t of stream.getTracks()) t.stop();
        if (echo) echo.srcObject = null;
        void ctx.close().catch(() => {});
      },
    };
  };
}

/** Audio contexts for the tones; null where the runtime has no Web Audio. */
export const toneContexts =
  (w: Window = window) =>
  (): ToneContext | null => {
    const Ctx = (w as unknown as { AudioContext?: typeof AudioContext })
      .AudioContext;
    if (!Ctx) return null;
    try {
      return new Ctx() as unknown as ToneContext;
    } catch {
      return null;
    }
  };
