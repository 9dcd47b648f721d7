/**
 * The account panel's rules: where the account is signed in and what a new
 * password must be. Passwords only pass through here on their way to the
 * server; nothing keeps or logs them.
 */
import { isList, isObject } from "../server/domain";
import { text } from "../records";

export const MIN_PASSWORD = 8;

export interface Session {
  id: string;
  deviceName: string;
  platform: string;
  current: boolean;
  remembered: boolean;
  createdAt: string;
  lastSeenAt: string;
  expiresAt: string;
}

export const sessionsFrom = (v: unknown): Session[] =>
  (isList(v) ? v.filter(isObject) : []).map((s) => ({
    id: text(s.id),
    deviceName: text(s.deviceName),
    platform: text(s.platform),
    current: s.current === true,
    remembered: s.remembered === true,
    createdAt: text(s.createdAt),
    lastSeenAt: text(s.lastSeenAt),
    expiresAt: text(s.expiresAt),
  }));

export const revokedCount = (v: unknown): number =>
  isObject(v) && typeof v.sessionsRevoked === "number" ? v.sessionsRevoked : 0;

export interface PasswordFields {
  current: string;
  next: string;
  again: string;
}

/** The one hint to show, the first that applies: too short, then differing, then unchanged. */
export function passwordHint(
  f: PasswordFields,
): { key: string; values?: { n: number } } | null {
  if (f.next !== "" && [...f.next].length < MIN_PASSWORD)
    return { key: "account.password.tooShort", values: { n: MIN_PASSWORD } };
  if (f.next !== "" && f.again !== "" && f.next !== f.again)
    return { key: "account.password.mismatch" };
  if (f.next !== "" && f.next === f.current)
    return { key: "account.password.unchanged" };
  return null;
}

export const canChangePassword = (f: PasswordFields): boolean =>
  f.current !== "" &&
  [...f.next].length >= MIN_PASSWORD &&
  f.next === f.again &&
  f.next !== f.current;
