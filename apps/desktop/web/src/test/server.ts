/** Stand-ins for the server link's transports in unit tests. */
import type { SocketFacade } from "../base/server/envelope";
import type { HttpAnswer, HttpPoster } from "../base/server/auth";

type Obj = Record<string, unknown>;

/** A frame the client sent, as the envelope writes it; a request's params are an object. */
export interface SentFrame {
  kind: string;
  id: string;
  payload: { method: string; params: Obj; [field: string]: unknown };
  [field: string]: unknown;
}

/** A socket the test drives: it sees what the client sent and plays the server. */
export class FakeSocket implements SocketFacade {
  onopen: (() => void) | null = null;
  onmessage: ((text: string) => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: ((error: unknown) => void) | null = null;
  readonly sent: SentFrame[] = [];
  closed = false;

  send(text: string): void {
    this.sent.push(JSON.parse(text));
  }
  close(): void {
    this.closed = true;
  }
  /** The server's side. */
  open(): void {
    this.onopen?.();
  }
  frame(kind: string, fields: Record<string, unknown> = {}): void {
    this.onmessage?.(
      JSON.stringify({
        v: 1,
        kind,
        id: null,
        stream: null,
        seq: null,
        payload: null,
        ...fields,
      }),
    );
  }
  welcome(payload: Record<string, unknown> = {}): void {
    this.frame("welcome", {
      payload: {
        protocolVersion: 1,
        serverCaps: ["presence", "typing", "resume"],
        session: { id: "ses_1" },
        heartbeat: { timeoutMs: 15000 },
        ...payload,
      },
    });
  }
  drop(): void {
    this.onclose?.();
  }
  last(kind: string): SentFrame | undefined {
    return [...this.sent].reverse().find((f) => f.kind === kind);
  }
}

/** A factory that records every socket it made. */
export function fakeSockets() {
  const sockets: FakeSocket[] = [];
  const factory = () => {
    const s = new FakeSocket();
    sockets.push(s);
    return s;
  };
  return {
    sockets,
    factory,
    get current() {
      return sockets[sockets.length - 1];
    },
  };
}

type Answer = HttpAnswer | Error | Promise<HttpAnswer>;

/** A poster answering from a queue per path and recording what was posted. */
export function scriptedPoster(
  script: Record<string, Answer[] | ((body: Obj) => Answer)>,
) {
  const posted: { path: string; body: Obj }[] = [];
  const poster: HttpPoster = {
    async post(path, body) {
      posted.push({ path, body: body as Obj });
      const entry = script[path];
      const answer =
        typeof entry === "function" ? entry(body as Obj) : entry?.shift();
      if (answer === undefined) throw new Error(`nothing scripted for ${path}`);
      if (answer instanceof Error) throw answer;
      return answer;
    },
  };
  return { poster, posted };
}

export const signedIn = (token = "tok-1", id = "acc-1") => ({
  status: 200,
  json: {
    token: { token },
    account: { id, username: "ada" },
    device: { id: "dev-1" },
  },
});
