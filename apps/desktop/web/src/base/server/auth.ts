/**
 * Signing in to a community server over HTTP: register, login, logout and
 * the revocation of tokens the server has not yet confirmed as ended.
 */
import type { DeviceDescription, SessionStore } from "./session";
import { isObject } from "../records";

export interface HttpAnswer {
  status: number;
  /** The answer's JSON; null when it was not JSON. */
  json: unknown;
}

/** One POST with a JSON body; rejects only when no answer came. */
export interface HttpPoster {
  post(path: string, body: unknown): Promise<HttpAnswer>;
}

/** A transport failure whose message is already a sentence for the user. */
export class ShownTransportError extends Error {
  override name = "ShownTransportError";
}

export const SIGN_IN_TEXTS: Record<string, string> = {
  invalidCredentials:
    "That username or password doesn't match an account on this server. If you're new here, use “Join with Invite” instead.",
  unknownAccount:
    "No account with that username on this server. If you're joining for the first time, use “Join with Invite”.",
  usernameTaken:
    "That username is already taken on this server. Please pick another.",
  weakPassword: "That password is too weak — use at least 8 characters.",
  accountDisabled: "This account has been disabled by the server owner.",
  tokenInvalid: "Your session is no longer valid. Please sign in again.",
  tokenExpired: "Your session has expired. Please sign in again.",
  deviceUnknown: "This device isn't recognized. Please sign in again.",
  internal: "The server hit an unexpected error. Please try again in a moment.",
  unavailable:
    "The server can't check sign-ins right now because its account storage isn't available. Nothing you entered was rejected — please try again in a moment.",
  inviteRequired:
    "This server needs an invite to join. Use “Join with Invite” and paste the invite you were given.",
  inviteInvalid:
    "That invite isn't valid — it may be expired, revoked, already used up, or mistyped. Ask the server owner for a fresh invite.",
  registrationClosed:
    "This server isn't accepting new accounts right now. Ask the owner for access.",
  serverFull:
    "This server has reached its member limit. Ask the owner to make room.",
  rateLimited: "Too many attempts. Please wait a moment and try again.",
  badRequest:
    "The server couldn't read that request. Check your details and try again.",
  network:
    "Couldn't reach the server. Check the address and that the server is running, then try again.",
};

export const AUTH_FALLBACK =
  "Couldn't connect. Please check your details and that the server is running.";
export const SIGN_IN_FALLBACK =
  "Couldn't sign in. Check your details and that the server is running.";
export const JOIN_FALLBACK =
  "Couldn't join. Check your details and that the server is running.";
export const REVOCATION_PENDING =
  "Signed out on this device, but the server did not confirm that the session ended. Until it does, that session stays valid (until it expires, or until you log it out from another device).";

export const MIN_PASSWORD = 8;

export class AuthFailure extends Error {
  override name = "AuthFailure";
  constructor(
    readonly code: string,
    message?: string,
  ) {
    super(message ?? code);
  }
}

export type AuthState = "unauthenticated" | "authenticating" | "authenticated";

export interface Account {
  id: string;
  username: string;
  displayName?: string;
  [key: string]: unknown;
}

export interface SignInAnswer {
  token: { token: string };
  account: Account;
  device: Record<string, unknown>;
}

export type Revocation =
  | { server: "revoked" }
  | { server: "nothingToRevoke" }
  | {
      server: "unconfirmed";
      reason: "network" | "unavailable" | "refused";
      status?: number;
    };

export interface SignInOptions {
  /** Asked when the answer arrives: false abandons a sign-in that came too late. */
  stillWanted?: () => boolean;
}

export interface AuthSessionDeps {
  poster: HttpPoster;
  device: DeviceDescription;
  store: SessionStore;
  onToken?: (token: string | null) => void;
  onStateChange?: (state: AuthState, previous: AuthState) => void;
}

/** The user's sentence for a sign-in failure. */
export function authErrorText(
  error: unknown,
  fallback = AUTH_FALLBACK,
): string {
  if (typeof error === "string") {
    const t = error.trim();
    return SIGN_IN_TEXTS[t] ?? (t || fallback);
  }
  if (isObject(error)) {
    const code = typeof error.code === "string" ? error.code : null;
    const message = typeof error.message === "string" ? error.message : "";
    if (code && message && message !== code) return message;
    if (code && SIGN_IN_TEXTS[code]) return SIGN_IN_TEXTS[code];
    if (message && SIGN_IN_TEXTS[message]) return SIGN_IN_TEXTS[message];
    if (message.trim()) return message.trim();
  }
  return fallback;
}

function transportFailure(error: unknown): AuthFailure {
  // The browser's own words ("Failed to fetch") mean nothing to the user.
  const message =
    error instanceof ShownTransportError
      ? error.message
      : SIGN_IN_TEXTS.network;
  return new AuthFailure("network", message);
}

export class AuthSession {
  state: AuthState = "unauthenticated";
  token: string | null = null;
  account: Account | null = null;
  device: Record<string, unknown> | null = null;
  readonly pendingRevocations: string[] = [];

  constructor(private readonly deps: AuthSessionDeps) {
    const stored = deps.store.load();
    if (stored) {
      this.token = stored;
      deps.onToken?.(stored);
      this.setState("authenticated");
    }
  }

  private setState(next: AuthState): void {
    const previous = this.state;
    if (next === previous) return;
    this.state = next;
    this.deps.onStateChange?.(next, previous);
  }

  get revocationPending(): boolean {
    return this.pendingRevocations.length > 0;
  }

  register(
    username: string,
    password: string,
    remember = false,
    inviteCode?: string | null,
    options: SignInOptions = {},
  ): Promise<SignInAnswer> {
    return this.signIn(
      "/auth/register",
      username,
      password,
      remember,
      inviteCode ?? null,
      options,
    );
  }

  login(
    username: string,
    password: string,
    remember = false,
    options: SignInOptions = {},
  ): Promise<SignInAnswer> {
    return this.signIn(
      "/auth/login",
      username,
      password,
      remember,
      null,
      options,
    );
  }

  private async signIn(
    path: string,
    username: string,
    password: string,
    remember: boolean,
    inviteCode: string | null,
    options: SignInOptions,
  ): Promise<SignInAnswer> {
    const problems: string[] = [];
    if (username.trim() === "") problems.push("username: required");
    if (password.length < MIN_PASSWORD)
      problems.push(`password: must be at least ${MIN_PASSWORD} characters`);
    if (problems.length)
      throw new AuthFailure("invalidCredentials", problems.join("; "));

    this.setState("authenticating");
    const body: Record<string, unknown> = {
      credentials: { username, password },
      device: this.deps.device,
      remember,
    };
    if (inviteCode !== null) body.inviteCode = inviteCode;
    let answer: HttpAnswer;
    try {
      answer = await this.deps.poster.post(path, body);
    } catch (error) {
      this.setState("unauthenticated");
      throw transportFailure(error);
    }
    const json = isObject(answer.json) ? answer.json : {};
    if (answer.status === 503) {
      this.setState("unauthenticated");
      throw new AuthFailure("unavailable");
    }
    if (answer.status < 200 || answer.status > 299) {
      this.setState("unauthenticated");
      const code =
        typeof json.error === "string" && json.error
          ? json.error
          : "invalidCredentials";
      throw new AuthFailure(code);
    }
    const token = isObject(json.token) ? json.token.token : null;
    if (options.stillWanted && !options.stillWanted()) {
      this.setState("unauthenticated");
      if (typeof token === "string" && token) void this.revoke(token);
      throw new AuthFailure("cancelled");
    }
    if (typeof token !== "string" || !token) {
      this.setState("unauthenticated");
      throw new AuthFailure("internal");
    }
    this.token = token;
    this.account = isObject(json.account) ? (json.account as Account) : null;
    this.device = isObject(json.device) ? json.device : null;
    this.deps.store.save(remember ? token : null);
    this.deps.onToken?.(token);
    this.setState("authenticated");
    return json as unknown as SignInAnswer;
  }

  private addPending(token: string): void {
    if (!this.pendingRevocations.includes(token))
      this.pendingRevocations.push(token);
  }

  private async revoke(token: string): Promise<Revocation> {
    let answer: HttpAnswer;
    try {
      answer = await this.deps.poster.post("/auth/logout", { token });
    } catch {
      this.addPending(token);
      return { server: "unconfirmed", reason: "network" };
    }
    if (answer.status >= 200 && answer.status <= 299) {
      const at = this.pendingRevocations.indexOf(token);
      if (at >= 0) this.pendingRevocations.splice(at, 1);
      return { server: "revoked" };
    }
    this.addPending(token);
    const reason =
      answer.status === 503 || answer.status === 429
        ? "unavailable"
        : "refused";
    return { server: "unconfirmed", reason, status: answer.status };
  }

  /** Clears the session on this device only. */
  forgetLocal(): void {
    this.token = null;
    this.account = null;
    this.device = null;
    this.deps.store.save(null);
    this.deps.onToken?.(null);
    this.setState("unauthenticated");
  }

  /** Signs out here whatever the server says, then asks the server to end the session. */
  async logout(): Promise<Revocation> {
    const token = this.token;
    this.forgetLocal();
    return token ? this.revoke(token) : { server: "nothingToRevoke" };
  }

  async retryRevocation(): Promise<Revocation> {
    if (this.pendingRevocations.length === 0)
      return { server: "nothingToRevoke" };
    let last: Revocation = { server: "revoked" };
    for (const token of [...this.pendingRevocations]) {
      const result = await this.revoke(token);
      if (result.server === "unconfirmed") last = result;
    }
    return last;
  }

  /** Stores the current token (stay signed in on this device). */
  rememberDevice(): void {
    if (this.token) this.deps.store.save(this.token);
  }

  forgetDevice(): void {
    this.deps.store.save(null);
  }

  get stayLoggedIn(): boolean {
    return this.deps.store.load() !== null;
  }
}
