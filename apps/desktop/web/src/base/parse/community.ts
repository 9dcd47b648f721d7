/**
 * The community's records as the server sends them: members, roles,
 * categories, presences and resolved names.
 */
import { isObject, shape, text, textOrNull } from "../records";
import type {
  CustomStatusValue,
  Presence,
  PresenceState,
} from "../server/presence";

/** A member needs a text id; its names and roles fall back to empty. */
export const parseMember = shape({
  id: "text",
  username: "text?",
  displayName: "text?",
  roleIds: "texts",
});

export const parseRole = shape({
  id: "text",
  name: "text?",
  color: "text?",
  position: "num?",
  capabilities: "texts",
});

/** A category may come without an id (its channels then go to the last group). */
export const parseCategory = shape(
  { id: "text?", name: "text?", position: "num?" },
  null,
);

const STATES: ReadonlySet<string> = new Set([
  "online",
  "idle",
  "away",
  "offline",
]);

function parseCustomStatus(v: unknown): CustomStatusValue | null {
  if (!isObject(v)) return null;
  const status = { emoji: textOrNull(v.emoji), text: text(v.text) };
  return status.emoji || status.text ? status : null;
}

/** A presence needs a text user id; a state it does not know reads as offline. */
export function parsePresence(v: unknown): Presence | null {
  if (!isObject(v) || typeof v.userId !== "string") return null;
  return {
    userId: v.userId,
    state:
      typeof v.state === "string" && STATES.has(v.state)
        ? (v.state as PresenceState)
        : "offline",
    customStatus: parseCustomStatus(v.customStatus),
    activity: isObject(v.activity) ? v.activity : null,
  };
}

/** One answer of "user.resolve". */
export function parseResolvedName(
  v: unknown,
): { userId: string; displayName: string } | null {
  if (!isObject(v) || typeof v.userId !== "string") return null;
  if (typeof v.displayName !== "string") return null;
  return { userId: v.userId, displayName: v.displayName };
}
