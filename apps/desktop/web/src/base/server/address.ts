/**
 * Server addresses: what a typed address becomes, which ones are refused,
 * which names belong to the managed zone, and where the last one is kept.
 */

export const DEFAULT_ORIGIN = "http://127.0.0.1:8787";
export const ORIGIN_KEY = "corvalen:server-origin";
export const SESSION_KEY_PREFIX = "corvalen.session.";

export const HTTPS_ONLY =
  "Corvalen connects to other computers only over https:// (plain http:// is allowed only on this PC).";
export const INVALID_ADDRESS =
  "Invalid server address — use https://host[:port] (http:// only for this PC)";
export const UNREADABLE_ORIGIN =
  "The address of your last server could not be read. Enter your server's address to sign in.";

/** What `managed_zone` answers: which resolver is in force and the names it knows. */
export interface ManagedZone {
  resolver: string;
  names: string[];
  suffix: string;
}

/** The zone assumed when the host cannot say: public names only. */
export const PUBLIC_ZONE: ManagedZone = {
  resolver: "public-dns",
  names: [],
  suffix: "",
};

const LOOPBACK_V4 = /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/;
const HAS_SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:\/\//;
const NOT_IN_A_NAME = /[:/?#\\\s]/;

export function isLoopbackHost(host: string): boolean {
  let h = host.trim().toLowerCase();
  if (h.startsWith("[") && h.endsWith("]")) h = h.slice(1, -1);
  return h === "localhost" || h === "::1" || LOOPBACK_V4.test(h);
}

function parse(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

/** The origin a typed address stands for, or null when it is not a usable server address. */
export function normalizeOrigin(text: string): string | null {
  let t = text.trim();
  if (t === "") return null;
  if (!HAS_SCHEME.test(t)) {
    const probe = parse("http://" + t);
    if (!probe) return null;
    t = (isLoopbackHost(probe.hostname) ? "http://" : "https://") + t;
  }
  const url = parse(t);
  if (!url) return null;
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  if (url.hostname === "") return null;
  if (url.protocol === "http:" && !isLoopbackHost(url.hostname)) return null;
  if (url.pathname !== "/" && url.pathname !== "") return null;
  if (url.search !== "" || url.hash !== "" || /[?#]/.test(t)) return null;
  return url.origin;
}

/** A bare name meant for the managed zone (kept lower-case), or null. */
export function bareManagedName(text: string): string | null {
  const n = text.trim().toLowerCase();
  if (n === "" || !n.includes(".") || NOT_IN_A_NAME.test(n)) return null;
  return n;
}

/** The managed name an address stands for under the zone, or null. */
export function managedNameFor(
  address: string,
  zone: ManagedZone,
): string | null {
  const n = address.trim().toLowerCase();
  if (n === "" || /[:/?#\\]/.test(n) || !n.includes(".")) return null;
  if (zone.names.includes(n)) return n;
  let s = zone.suffix.trim().toLowerCase();
  if (s === "") return null;
  if (!s.startsWith(".")) s = "." + s;
  return n.endsWith(s) && n.length > s.length ? n : null;
}

/** The part of storage keys that names one server. */
export function addressKey(address: string): string {
  return address.trim().toLowerCase().replace(/\/+$/, "");
}

/** The storage the pages read without a guard, so that read failures can be told apart. */
export interface RawStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  key(index: number): string | null;
  readonly length: number;
}

export type StoredOrigin =
  | { kind: "firstRun"; origin: string }
  | { kind: "stored"; origin: string }
  | { kind: "unreadable"; reason: "unavailable" | "invalid" | "absent" };

/**
 * Whether a stored key was written for one server: its session token, or a
 * place kept per server and account ("name:address|account"). Such a key
 * outlives the address only when the address was stored and then lost; the
 * keys of local use (channels, language, pins) say nothing of a server.
 */
function namesAServer(key: string | null): boolean {
  if (key === null || !key.startsWith("corvalen")) return false;
  return key.startsWith(SESSION_KEY_PREFIX) || /^corvalen[^:]*:.*\|/.test(key);
}

/** The address the main window starts with. */
export function readStoredOrigin(
  storage: () => RawStorage | null,
): StoredOrigin {
  let s: RawStorage | null;
  try {
    s = storage();
  } catch {
    s = null;
  }
  if (!s) return { kind: "unreadable", reason: "unavailable" };
  let value: string | null;
  try {
    value = s.getItem(ORIGIN_KEY);
  } catch {
    return { kind: "unreadable", reason: "unavailable" };
  }
  if (value !== null) {
    if (bareManagedName(value) === value)
      return { kind: "stored", origin: value };
    const origin = normalizeOrigin(value);
    return origin
      ? { kind: "stored", origin }
      : { kind: "unreadable", reason: "invalid" };
  }
  try {
    for (let i = 0; i < s.length; i++) {
      if (namesAServer(s.key(i)))
        return { kind: "unreadable", reason: "absent" };
    }
  } catch {
    return { kind: "unreadable", reason: "unavailable" };
  }
  return { kind: "firstRun", origin: DEFAULT_ORIGIN };
}

/** The address a stored-origin reading gives: empty when it was unreadable. */
export const startAddress = (stored: StoredOrigin): string =>
  stored.kind === "unreadable" ? "" : stored.origin;

/** Keeps the last address: a bare name as it is, else its origin; anything else is not kept. */
export function storeOrigin(
  storage: () => RawStorage | null,
  address: string,
): void {
  const value = bareManagedName(address) ?? normalizeOrigin(address);
  if (value === null) return;
  try {
    storage()?.setItem(ORIGIN_KEY, value);
  } catch {
    /* not kept: the next start asks again */
  }
}

/** The WebSocket address of an origin: "ws"/"wss" in place of "http"/"https", then "/ws". */
export function socketAddress(origin: string): string {
  const base = origin.replace(/\/+$/, "");
  return base.replace(/^http/i, "ws") + "/ws";
}

/** An address typed without "://" is taken as https. */
export const directOrigin = (address: string): string =>
  address.includes("://") ? address : "https://" + address;

/** Plain http (or ws) to a host other than this computer. */
export function isPlainToAnotherHost(address: string): boolean {
  const url = parse(address);
  if (!url) return false;
  return (
    (url.protocol === "http:" || url.protocol === "ws:") &&
    !isLoopbackHost(url.hostname)
  );
}
