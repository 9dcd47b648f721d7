// Numbered event streams. Every event on a stream gets the next seq and is
// kept in that stream's log, so a client that resumes with a cursor gets what
// it missed, in order.
const LOG_LIMIT = 1000;

export class Streams {
  constructor() {
    this.seqs = new Map(); // stream → last seq given
    this.logs = new Map(); // stream → [{ seq, payload }]
    this.skips = new Map(); // stream → numbers to leave out before the next event
  }

  last(stream) {
    return this.seqs.get(stream) ?? 0;
  }

  // Sets where a stream stands, for streams whose seq is part of the data
  // (the operations snapshot's seq).
  setLast(stream, seq) {
    this.seqs.set(stream, seq);
  }

  // The seq the next event will get, skips included, without taking it.
  peek(stream) {
    return this.last(stream) + 1 + (this.skips.get(stream) ?? 0);
  }

  skip(stream, count = 1) {
    this.skips.set(stream, (this.skips.get(stream) ?? 0) + count);
  }

  // `to` (an account id test, or null for everyone) is kept with the event,
  // so a resume replays it only to those who heard it.
  append(stream, payload, to = null) {
    const seq = this.peek(stream);
    this.skips.delete(stream);
    this.seqs.set(stream, seq);
    const log = this.logs.get(stream) ?? [];
    log.push({ seq, payload, to });
    if (log.length > LOG_LIMIT) log.shift();
    this.logs.set(stream, log);
    return seq;
  }

  // Events of a stream after a cursor, oldest first.
  since(stream, cursor) {
    return (this.logs.get(stream) ?? []).filter((e) => e.seq > cursor);
  }
}
