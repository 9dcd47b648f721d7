/** A server connection over scripted sockets, as the page tests drive it. */
import { ServerConnection } from "../base/connection/connection";
import { sessionStore } from "../base/server/session";
import { memoryStore } from "../base/env";
import { manualClock } from "./env";
import { fakeSockets, scriptedPoster, signedIn } from "./server";

export const ADDRESS = "http://127.0.0.1:1";
export const TOKEN_KEY = "corvalen.session.http://127.0.0.1:1";

export function setup(options: { stored?: string; logins?: number } = {}) {
  const clock = manualClock(1_700_000_000_000);
  const net = fakeSockets();
  const storage = memoryStore(
    options.stored ? { [TOKEN_KEY]: options.stored } : {},
  );
  const { poster, posted } = scriptedPoster({
    "/auth/login": Array.from({ length: options.logins ?? 3 }, (_, i) =>
      signedIn(`tok-${i + 1}`, "me"),
    ),
    "/auth/logout": () => ({ status: 200, json: null }),
  });
  const records: string[] = [];
  const conn = new ServerConnection({
    address: ADDRESS,
    poster,
    socketFactory: net.factory,
    sessionStore: sessionStore(storage, ADDRESS),
    device: { name: "Corvalen Desktop", platform: "desktop" },
    timers: clock,
    now: clock.now,
    random: (() => {
      let n = 0;
      return () => ((n = (n + 1) % 97) + 0.5) / 100;
    })(),
    onStateRecord: (r) => records.push(r.detail),
    defer: (fn) => queueMicrotask(fn),
  });
  /** Lets the socket open and the server welcome it. */
  const welcome = () => {
    net.current.open();
    net.current.welcome();
  };
  const requests = () =>
    net.current.sent
      .filter((f) => f.kind === "req")
      .map((f) => f.payload.method);
  const answer = (method: string, result: unknown) => {
    const req = [...net.current.sent]
      .reverse()
      .find((f) => f.kind === "req" && f.payload.method === method);
    net.current.frame("res", { id: req!.id, payload: { result } });
  };
  const fail = (method: string, error: unknown) => {
    const req = [...net.current.sent]
      .reverse()
      .find((f) => f.kind === "req" && f.payload.method === method);
    net.current.frame("res", { id: req!.id, payload: { error } });
  };
  const event = (payload: unknown, stream?: string, seq?: number) =>
    net.current.frame("event", {
      payload,
      stream: stream ?? null,
      seq: seq ?? null,
    });
  return {
    conn,
    net,
    clock,
    storage,
    posted,
    records,
    welcome,
    requests,
    answer,
    fail,
    event,
  };
}

export const flush = () => new Promise((r) => setTimeout(r, 0));

/** Signed in and welcomed. */
export async function online(options?: Parameters<typeof setup>[0]) {
  const t = setup(options);
  await t.conn.connect("ada", "password1", true);
  t.welcome();
  return t;
}
