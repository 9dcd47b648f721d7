// One JSON text per WebSocket message: {v, kind, id, stream, seq, payload}.
// Frames are written with every member present (null when unused), the way
// the pages write theirs.

export const KINDS = new Set([
  "req",
  "res",
  "event",
  "ack",
  "ping",
  "pong",
  "hello",
  "welcome",
  "identity",
  "error",
]);

export function frame(
  kind,
  { id = null, stream = null, seq = null, payload = null } = {},
) {
  return JSON.stringify({ v: 1, kind, id, stream, seq, payload });
}

// A frame from the client, or null for text that is not one.
export function parseFrame(text) {
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (value === null || typeof value !== "object" || Array.isArray(value))
    return null;
  if (typeof value.v !== "number" || !KINDS.has(value.kind)) return null;
  return {
    v: value.v,
    kind: value.kind,
    id: value.id ?? null,
    stream: value.stream ?? null,
    seq: value.seq ?? null,
    payload: value.payload ?? null,
  };
}
