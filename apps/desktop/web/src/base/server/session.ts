/** The stored session token of one server, and how this device introduces itself. */
import type { KeyValueStore } from "../env";
import { SESSION_KEY_PREFIX, addressKey } from "./address";

export const CLIENT_VERSION = "0.3.1";

/** The session token kept for one server while the user chose to stay signed in. */
export interface SessionStore {
  load(): string | null;
  save(token: string | null): void;
}

export function sessionStore(
  storage: KeyValueStore,
  address: string,
): SessionStore {
  const key = SESSION_KEY_PREFIX + addressKey(address);
  return {
    load() {
      try {
        const token = storage.get(key);
        return token ? token : null;
      } catch {
        return null;
      }
    },
    save(token) {
      try {
        if (token === null) storage.remove(key);
        else storage.set(key, token);
      } catch {
        /* not kept: sign-in goes on without it */
      }
    },
  };
}

export interface DeviceDescription {
  name: string;
  platform: "desktop";
}

const SYSTEMS: [string, string[]][] = [
  ["Windows", ["windows"]],
  ["macOS", ["mac os", "macintosh"]],
  ["Android", ["android"]],
  ["iOS", ["iphone", "ipad"]],
  ["Linux", ["linux"]],
];

/** The device sent at sign-in and as the client name of the hello. */
export function deviceDescription(userAgent: string): DeviceDescription {
  const ua = userAgent.toLowerCase();
  const system = SYSTEMS.find(([, marks]) => marks.some((m) => ua.includes(m)));
  return {
    name: system ? `Corvalen Desktop · ${system[0]}` : "Corvalen Desktop",
    platform: "desktop",
  };
}
