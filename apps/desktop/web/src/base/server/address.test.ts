import { describe, expect, it } from "vitest";
import {
  DEFAULT_ORIGIN,
  ORIGIN_KEY,
  type RawStorage,
  managedNameFor,
  normalizeOrigin,
  readStoredOrigin,
  storeOrigin,
} from "./address";
import { deviceDescription, sessionStore } from "./session";
import { memoryStore } from "../env";

function rawStorage(seed: Record<string, string> = {}): RawStorage & {
  data: Map<string, string>;
} {
  const data = new Map(Object.entries(seed));
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
    key: (i) => [...data.keys()][i] ?? null,
    get length() {
      return data.size;
    },
  };
}

describe("server addresses", () => {
  it.each([
    ["127.0.0.1:8787", "http://127.0.0.1:8787"],
    ["  localhost:9  ", "http://localhost:9"],
    ["[::1]:9", "http://[::1]:9"],
    ["example.com", "https://example.com"],
    ["HTTPS://EXAMPLE.COM/", "https://example.com"],
    ["https://example.com:443", "https://example.com"],
    ["https://example.com:8443/", "https://example.com:8443"],
    ["http://127.0.0.1:8787", "http://127.0.0.1:8787"],
    ["http://example.com", null],
    ["ws://127.0.0.1:1", null],
    ["https://example.com/path", null],
    ["https://example.com/?q=1", null],
    ["https://example.com#top", null],
    ["https://example.com?", null],
    ["", null],
    ["   ", null],
    ["http://", null],
  ])("%j normalises to %j", (typed, origin) => {
    expect(normalizeOrigin(typed)).toBe(origin);
  });

  const zone = (suffix: string, names: string[] = []) => ({
    resolver: "local-zone",
    names,
    suffix,
  });
  it.each([
    ["a.b", zone("b"), "a.b"],
    [" A.B ", zone(".b"), "a.b"],
    [".b", zone("b"), null],
    ["b", zone("b"), null],
    ["a.b:443", zone("b"), null],
    ["https://a.b", zone("b"), null],
    ["a.c", zone("b"), null],
    ["a.c", zone("", ["a.c"]), "a.c"],
    ["x.y", zone("  "), null],
  ])("managed name of %j under %j is %j", (address, z, name) => {
    expect(managedNameFor(address, z)).toBe(name);
  });

  it("reads the stored address back in its normalised form, or says why it cannot", () => {
    const read = (s: RawStorage | null) => readStoredOrigin(() => s);
    expect(read(rawStorage({ [ORIGIN_KEY]: "HTTPS://EXAMPLE.COM/" }))).toEqual({
      kind: "stored",
      origin: "https://example.com",
    });
    expect(read(rawStorage({ [ORIGIN_KEY]: "wing.corvalen.net" }))).toEqual({
      kind: "stored",
      origin: "wing.corvalen.net",
    });
    expect(read(rawStorage({ [ORIGIN_KEY]: "http://example.com" }))).toEqual({
      kind: "unreadable",
      reason: "invalid",
    });
    // Gone while keys written for a server remain: it was stored once.
    for (const key of [
      "corvalen.session.http://127.0.0.1:8787",
      "corvalen.community.lastChannel.v1:https://x.y|acc-1",
      "corvalen.nav.recents.v1:https://x.y|acc-1",
    ])
      expect(read(rawStorage({ [key]: "x" }))).toEqual({
        kind: "unreadable",
        reason: "absent",
      });
    // Keys of local use alone: no address was ever stored, nothing to warn of.
    expect(
      read(
        rawStorage({
          "corvalen.pins.v1": "[]",
          "corvalen.local.lastChannel.v1": "c1",
          "corvalen.language.last.v1": "de",
          "corvalen.nav.recents.v1": "[]",
        }),
      ),
    ).toEqual({ kind: "firstRun", origin: DEFAULT_ORIGIN });
    expect(read(rawStorage())).toEqual({
      kind: "firstRun",
      origin: DEFAULT_ORIGIN,
    });
    expect(read(null)).toEqual({ kind: "unreadable", reason: "unavailable" });
    const broken = rawStorage();
    broken.getItem = () => {
      throw new Error("denied");
    };
    expect(read(broken)).toEqual({ kind: "unreadable", reason: "unavailable" });
  });

  it("stores a bare name as typed, an origin normalised, and nothing else", () => {
    const s = rawStorage();
    storeOrigin(() => s, "127.0.0.1:8787");
    expect(s.data.get(ORIGIN_KEY)).toBe("http://127.0.0.1:8787");
    storeOrigin(() => s, " Wing.Example.Net ");
    expect(s.data.get(ORIGIN_KEY)).toBe("wing.example.net");
    storeOrigin(() => s, "http://example.com");
    expect(s.data.get(ORIGIN_KEY)).toBe("wing.example.net");
  });

  it("keeps one session token per server address key", () => {
    const storage = memoryStore();
    sessionStore(storage, "HTTP://127.0.0.1:8787/").save("t1");
    expect(storage.data.get("corvalen.session.http://127.0.0.1:8787")).toBe(
      "t1",
    );
    expect(sessionStore(storage, "http://127.0.0.1:8787").load()).toBe("t1");
    sessionStore(storage, "http://127.0.0.1:8787").save(null);
    expect(storage.data.size).toBe(0);
    storage.set("corvalen.session.x.y", "");
    expect(sessionStore(storage, "x.y").load()).toBeNull();
  });

  it.each([
    [
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15",
      "Corvalen Desktop · Linux",
    ],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Corvalen Desktop · Windows"],
    [
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)",
      "Corvalen Desktop · macOS",
    ],
    ["Mozilla/5.0 (Linux; Android 14)", "Corvalen Desktop · Android"],
    ["Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)", "Corvalen Desktop · iOS"],
    ["curl/8", "Corvalen Desktop"],
  ])("a user agent of %j names the device %j", (ua, name) => {
    expect(deviceDescription(ua)).toEqual({ name, platform: "desktop" });
  });
});
