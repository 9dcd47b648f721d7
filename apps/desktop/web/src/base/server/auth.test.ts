import { describe, expect, it } from "vitest";
import {
  AUTH_FALLBACK,
  AuthFailure,
  AuthSession,
  SIGN_IN_TEXTS,
  ShownTransportError,
  authErrorText,
} from "./auth";
import { sessionStore } from "./session";
import { memoryStore } from "../env";
import { scriptedPoster, signedIn } from "../../test/server";

const device = {
  name: "Corvalen Desktop · Linux",
  platform: "desktop" as const,
};

function session(
  script: Parameters<typeof scriptedPoster>[0],
  stored?: string,
) {
  const storage = memoryStore(
    stored ? { "corvalen.session.http://127.0.0.1:1": stored } : {},
  );
  const { poster, posted } = scriptedPoster(script);
  const tokens: (string | null)[] = [];
  const states: string[] = [];
  const auth = new AuthSession({
    poster,
    device,
    store: sessionStore(storage, "http://127.0.0.1:1"),
    onToken: (t) => tokens.push(t),
    onStateChange: (s, old) => states.push(`${old}>${s}`),
  });
  return { auth, posted, storage, tokens, states };
}

const failure = (p: Promise<unknown>) =>
  p.then(
    () => {
      throw new Error("resolved");
    },
    (e: AuthFailure) => ({ code: e.code, message: e.message }),
  );

describe("signing in", () => {
  it("refuses a short password and a blank name locally, posting nothing", async () => {
    const s = session({});
    expect(await failure(s.auth.login(" ", "1234567"))).toEqual({
      code: "invalidCredentials",
      message: "username: required; password: must be at least 8 characters",
    });
    expect(s.posted).toEqual([]);
    expect(s.states).toEqual([]);
  });

  it("posts the credentials and device, keeps the token only when remembered", async () => {
    const s = session({ "/auth/register": [signedIn("t1"), signedIn("t2")] });
    await s.auth.register("ada", "password1", true, "INV-1");
    expect(s.posted[0]).toEqual({
      path: "/auth/register",
      body: {
        credentials: { username: "ada", password: "password1" },
        device,
        remember: true,
        inviteCode: "INV-1",
      },
    });
    expect(s.storage.data.get("corvalen.session.http://127.0.0.1:1")).toBe(
      "t1",
    );
    await s.auth.register("ada", "password1");
    expect(s.posted[1].body).not.toHaveProperty("inviteCode");
    expect(s.storage.data.size).toBe(0);
    expect(s.tokens).toEqual(["t1", "t2"]);
    expect(s.states).toEqual([
      "unauthenticated>authenticating",
      "authenticating>authenticated",
      "authenticated>authenticating",
      "authenticating>authenticated",
    ]);
  });

  it("turns refusals into codes and shows a sentence, never the browser's words", async () => {
    const s = session({
      "/auth/login": [
        { status: 503, json: { error: "whatever" } },
        { status: 401, json: { error: "unknownAccount" } },
        { status: 400, json: null },
        new TypeError("Failed to fetch"),
        new ShownTransportError("wing.example.net does not resolve"),
      ],
    });
    const codes = [];
    for (let i = 0; i < 5; i++)
      codes.push(await failure(s.auth.login("ada", "password1")));
    expect(codes.map((c) => c.code)).toEqual([
      "unavailable",
      "unknownAccount",
      "invalidCredentials",
      "network",
      "network",
    ]);
    expect(codes.map((c) => authErrorText(c))).toEqual([
      SIGN_IN_TEXTS.unavailable,
      SIGN_IN_TEXTS.unknownAccount,
      SIGN_IN_TEXTS.invalidCredentials,
      SIGN_IN_TEXTS.network,
      "wing.example.net does not resolve",
    ]);
    expect(s.auth.state).toBe("unauthenticated");
  });

  it("revokes the token of a login answered after the user gave up, and says cancelled", async () => {
    let answer!: (a: unknown) => void;
    const s = session({
      "/auth/login": () => new Promise((r) => (answer = r)) as never,
      "/auth/logout": [{ status: 200, json: { revoked: true } }],
    });
    let wanted = true;
    const login = failure(
      s.auth.login("ada", "password1", true, { stillWanted: () => wanted }),
    );
    await Promise.resolve();
    expect(await s.auth.logout()).toEqual({ server: "nothingToRevoke" });
    wanted = false;
    answer(signedIn("late"));
    expect(await login).toEqual({ code: "cancelled", message: "cancelled" });
    await Promise.resolve();
    expect(s.posted.map((p) => p.path)).toEqual([
      "/auth/login",
      "/auth/logout",
    ]);
    expect(s.posted[1].body).toEqual({ token: "late" });
    expect(s.auth.token).toBeNull();
    expect(s.storage.data.size).toBe(0);
  });

  it("signs out locally whatever the server says, and retries what it did not confirm", async () => {
    const s = session(
      {
        "/auth/logout": [
          { status: 503, json: null },
          new TypeError("offline"),
          { status: 200, json: null },
        ],
      },
      "stored",
    );
    expect(s.auth.state).toBe("authenticated");
    expect(s.tokens).toEqual(["stored"]);
    expect(await s.auth.logout()).toEqual({
      server: "unconfirmed",
      reason: "unavailable",
      status: 503,
    });
    expect(s.auth.token).toBeNull();
    expect(s.storage.data.size).toBe(0);
    expect(s.auth.revocationPending).toBe(true);
    expect(await s.auth.retryRevocation()).toEqual({
      server: "unconfirmed",
      reason: "network",
    });
    expect(s.auth.pendingRevocations).toEqual(["stored"]);
    expect(await s.auth.retryRevocation()).toEqual({ server: "revoked" });
    expect(s.auth.revocationPending).toBe(false);
    expect(await s.auth.retryRevocation()).toEqual({
      server: "nothingToRevoke",
    });
  });

  it("a refused logout names its status", async () => {
    const s = session(
      { "/auth/logout": [{ status: 401, json: { error: "tokenInvalid" } }] },
      "t",
    );
    expect(await s.auth.logout()).toEqual({
      server: "unconfirmed",
      reason: "refused",
      status: 401,
    });
  });

  it.each([
    ["usernameTaken", undefined, SIGN_IN_TEXTS.usernameTaken],
    ["  plain words  ", undefined, "plain words"],
    ["", undefined, AUTH_FALLBACK],
    [
      { code: "x", message: "the server says no" },
      undefined,
      "the server says no",
    ],
    [
      { code: "rateLimited", message: "rateLimited" },
      undefined,
      SIGN_IN_TEXTS.rateLimited,
    ],
    [{ message: "weakPassword" }, undefined, SIGN_IN_TEXTS.weakPassword],
    [new Error("  boom "), undefined, "boom"],
    [{}, "Couldn't join.", "Couldn't join."],
  ])("the text for %j is %j", (error, fallback, text) => {
    expect(authErrorText(error, fallback)).toBe(text);
  });
});
