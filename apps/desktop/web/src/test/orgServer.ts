/**
 * The organisation screens' page tests against the test community server:
 * one in-process server per test file, reset before each test, and members
 * signed in over real HTTP and WebSockets whose connection's area clients the
 * pages draw. Answers the server cannot give go through `madeAnswer`, which
 * holds each one to the shape the server's own handler answers and records
 * the calls it answered.
 */
import {
  afterAll,
  beforeAll,
  beforeEach,
  expect,
  onTestFinished,
} from "vitest";
import {
  type CommunityServer,
  startCommunityServer,
} from "../../../../../tests/community-server/index.mjs";
import { ServerConnection } from "../base/connection/connection";
import { memoryStore } from "../base/env";
import { sessionStore } from "../base/server/session";
import { directPoster, directSocketFactory } from "../platform/server/direct";
import { globalClock } from "./env";

type Obj = Record<string, unknown>;

async function until(what: string, test: () => boolean): Promise<void> {
  const started = Date.now();
  while (!test()) {
    if (Date.now() - started > 10_000)
      throw new Error(`never happened: ${what}`);
    await new Promise((r) => setTimeout(r, 5));
  }
}

export interface Member {
  id: string;
  connection: ServerConnection;
  /** The requests this member sent, oldest first. */
  requests(method?: string): { method: string; params: Obj }[];
  /**
   * Resolves once every request the member sent so far has reached the
   * server: one connection's requests arrive in order, so one more answered
   * means the earlier ones are in `requests()`.
   */
  arrived(): Promise<void>;
}

export function orgServer() {
  let running: CommunityServer | null = null;
  beforeAll(async () => {
    running = await startCommunityServer();
  });
  afterAll(() => running?.close());
  beforeEach(() => running?.reset());

  const server = (): CommunityServer => {
    if (!running) throw new Error("the test server starts before the tests");
    return running;
  };

  /**
   * A member holding exactly `capabilities` through a role of their own,
   * signed in with the connection's first loads answered. The account's id
   * is its username, so a test can seed records naming it beforehand.
   */
  async function member(
    username: string,
    capabilities: string[] = [],
    { displayName = username } = {},
  ): Promise<Member> {
    const s = server();
    const roleId = `role-${username}`;
    s.seed({
      roles: [
        ...(s.core.store.roles as Obj[]),
        { id: roleId, name: username, position: 9, capabilities },
      ],
    });
    const { id } = s.addAccount({
      id: username,
      username,
      password: "password1",
      displayName,
      roleIds: [roleId],
    });
    const clock = globalClock();
    const connection = new ServerConnection({
      address: s.url,
      poster: directPoster(s.url, (input, init) => fetch(input, init)),
      socketFactory: directSocketFactory(s.url, WebSocket),
      sessionStore: sessionStore(memoryStore(), s.url),
      device: { name: "Corvalen Desktop · Linux", platform: "desktop" },
      timers: clock,
      now: clock.now,
      random: Math.random,
    });
    onTestFinished(() => connection.dispose());
    await connection.connect(username, "password1", false);
    await until("the member online", () => connection.state === "online");
    await until("the member's roles", () =>
      capabilities.every((c) => connection.hasCapability(c)),
    );
    const requests = (method?: string) =>
      s
        .received()
        .requests.filter(
          (r) => r.accountId === id && (!method || r.method === method),
        )
        .map((r) => ({ method: r.method, params: r.params as Obj }));
    const arrived = async () => {
      await connection.core.request("server.info", null);
    };
    return { id, connection, requests, arrived };
  }

  /**
   * Hand-made answers for a state the server cannot reach: from now on the
   * member's connection gets them for `method`, one per call in turn, the
   * last one for every call after. Each is first held against what the
   * server's handler answers the member for `params`: every field it gives
   * must be one the server gives, of the same kind, so the two cannot drift
   * apart. (A list the server answers empty checks nothing of its items:
   * seed one first.) Answers the calls it took, with their params.
   */
  async function madeAnswer(
    asker: Member,
    method: string,
    params: unknown,
    ...made: unknown[]
  ): Promise<{ params: unknown }[]> {
    const core = asker.connection.core;
    const real = await core.request(method, params);
    expect(made.flatMap((m, i) => drift(m, real, `${method}#${i}`))).toEqual(
      [],
    );
    const answered: { params: unknown }[] = [];
    const request = core.request.bind(core);
    core.request = (m, p) => {
      if (m !== method) return request(m, p);
      const answer = made[Math.min(answered.length, made.length - 1)];
      answered.push({ params: p });
      return Promise.resolve(structuredClone(answer));
    };
    return answered;
  }

  return { server, member, madeAnswer };
}

const kindOf = (v: unknown) =>
  v === null ? "null" : Array.isArray(v) ? "array" : typeof v;

/** Where `made` leaves the shape of `real`: a path per field that is not the server's. */
export function drift(made: unknown, real: unknown, path: string): string[] {
  // A null on either side is a value the field may hold, not a shape.
  if (made === null || real === null || real === undefined) return [];
  if (kindOf(made) !== kindOf(real))
    return [`${path}: ${kindOf(made)}, the server's is ${kindOf(real)}`];
  if (Array.isArray(made)) {
    const sample = (real as unknown[])[0];
    if (sample === undefined) return [];
    return made.flatMap((m, i) => drift(m, sample, `${path}[${i}]`));
  }
  if (kindOf(made) !== "object") return [];
  const theirs = real as Obj;
  return Object.entries(made as Obj).flatMap(([key, value]) =>
    key in theirs
      ? drift(value, theirs[key], `${path}.${key}`)
      : [`${path}.${key}: not a field the server gives`],
  );
}
