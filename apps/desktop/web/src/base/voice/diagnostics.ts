/** Live call diagnostics read from a WebRTC statistics report. */

export interface DiagnosticsSample {
  rttMs: number | null;
  jitterMs: number | null;
  packetsLost: number | null;
  sendKbps: number | null;
  transport: string | null;
  audioCodec: string | null;
  videoCodec: string | null;
  sampledAt: number;
}

export interface SendCounter {
  bytes: number;
  at: number;
}

type Stat = Record<string, unknown> & { id: string; type: string };

const num = (v: unknown): number | null =>
  typeof v === "number" && Number.isFinite(v) ? v : null;

/**
 * One sample from the entries of a statistics report. `previous` is the audio
 * byte count of the last sample; the answer carries this one's for the next.
 */
export function sampleDiagnostics(
  entries: Iterable<Stat>,
  now: number,
  previous: SendCounter | null,
): { sample: DiagnosticsSample; counter: SendCounter | null } {
  const byId = new Map<string, Stat>();
  const all: Stat[] = [];
  for (const s of entries) {
    byId.set(s.id, s);
    all.push(s);
  }
  let rttMs: number | null = null;
  let transport: string | null = null;
  for (const s of all) {
    if (s.type !== "candidate-pair") continue;
    if (!(s.nominated === true || s.state === "succeeded")) continue;
    const rtt = num(s.currentRoundTripTime);
    if (rtt === null) continue;
    rttMs = Math.round(rtt * 1000);
    const local = byId.get(String(s.localCandidateId ?? ""));
    transport =
      typeof local?.candidateType === "string" ? local.candidateType : null;
    break;
  }
  let jitterMs: number | null = null;
  let packetsLost: number | null = null;
  let audioCodec: string | null = null;
  let videoCodec: string | null = null;
  let bytes = 0;
  let haveBytes = false;
  const codecOf = (s: Stat) => {
    const c = byId.get(String(s.codecId ?? ""));
    const mime = typeof c?.mimeType === "string" ? c.mimeType : "";
    return mime ? (mime.split("/")[1] ?? "").toLowerCase() || null : null;
  };
  for (const s of all) {
    const kind = s.kind ?? s.mediaType;
    if (s.type === "remote-inbound-rtp" && kind === "audio") {
      const j = num(s.jitter);
      if (j !== null) jitterMs = Math.round(j * 1000);
      packetsLost = num(s.packetsLost);
      const rtt = num(s.roundTripTime);
      if (rttMs === null && rtt !== null) rttMs = Math.round(rtt * 1000);
    }
    if (s.type === "outbound-rtp") {
      if (kind === "audio") {
        audioCodec = codecOf(s) ?? audioCodec;
        const b = num(s.bytesSent);
        if (b !== null) {
          bytes += b;
          haveBytes = true;
        }
      } else if (kind === "video") videoCodec = codecOf(s) ?? videoCodec;
    }
  }
  let sendKbps: number | null = null;
  if (haveBytes && previous && now > previous.at)
    sendKbps = Math.round(((bytes - previous.bytes) * 8) / (now - previous.at));
  return {
    sample: {
      rttMs,
      jitterMs,
      packetsLost,
      sendKbps,
      transport,
      audioCodec,
      videoCodec,
      sampledAt: now,
    },
    counter: haveBytes ? { bytes, at: now } : previous,
  };
}
