/**
 * Frames from the server arrive one task each. Applied in those tasks, a
 * burst of hundreds a second puts every frame already received in front of a
 * key pressed meanwhile, so the key waits for all of them. The inbox only
 * queues each arrival and applies the queue in slices of at most `sliceMs`,
 * each slice a task of its own: a key waits for one slice at most. Every
 * piece of work runs, once, in the order it arrived.
 */
export interface InboxDeps {
  now: () => number;
  /** Runs a function in a task of its own, after the tasks already waiting. */
  post: (fn: () => void) => void;
  sliceMs?: number;
}

const SLICE_MS = 5;

export class Inbox {
  private queue: (() => void)[] = [];
  private head = 0;
  private posted = false;

  constructor(private readonly deps: InboxDeps) {}

  push(work: () => void): void {
    this.queue.push(work);
    this.schedule();
  }

  /** How many pieces of work wait for their slice. */
  get waiting(): number {
    return this.queue.length - this.head;
  }

  private schedule(): void {
    if (this.posted || this.waiting === 0) return;
    this.posted = true;
    this.deps.post(() => this.slice());
  }

  private slice(): void {
    this.posted = false;
    const until = this.deps.now() + (this.deps.sliceMs ?? SLICE_MS);
    try {
      // At least one piece per slice, so a slow one cannot stall the rest.
      do {
        const work = this.queue[this.head];
        this.head += 1;
        work();
      } while (this.waiting > 0 && this.deps.now() < until);
    } finally {
      if (this.waiting === 0) {
        this.queue = [];
        this.head = 0;
      }
      // A piece that threw still leaves the rest to their own slices.
      this.schedule();
    }
  }
}

export interface PaceDeps {
  now: () => number;
  /** Runs a function at the end of the current turn. */
  soon: (fn: () => void) => void;
  /** Runs a function before the page's next frame. */
  frame: (fn: () => void) => void;
  quietMs?: number;
}

/**
 * Within this long of the last batch told, the next one waits for the
 * frame; after it, a batch is told at the end of its own turn.
 */
const QUIET_MS = 100;

/**
 * When a batch of server events is told to the views. Asking for a frame
 * makes the page draw one, which costs the page about as much as a small
 * change drawn, even when nothing on screen moved: so a lone event (most
 * operations and presence changes) is told at the end of its turn, and only
 * a stream of them (a chat burst) is told once per frame, so that its
 * batches are drawn at most once a frame.
 */
export function paced(deps: PaceDeps): (fn: () => void) => void {
  const quietMs = deps.quietMs ?? QUIET_MS;
  let lastTold = Number.NEGATIVE_INFINITY;
  return (fn) => {
    const tell = () => {
      lastTold = deps.now();
      fn();
    };
    if (deps.now() - lastTold >= quietMs) deps.soon(tell);
    else deps.frame(tell);
  };
}
