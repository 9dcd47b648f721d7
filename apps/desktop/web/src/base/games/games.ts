/**
 * Registered games on the page side: cleaning a stored list, adding one from
 * the form, which registered game is shown and shared, and its icon.
 */
import type { RegisteredGame } from "../settings/record";
import { isObject, text } from "../records";

export const MAX_GAMES = 32;
export const SUGGESTIONS: readonly Omit<RegisteredGame, "share">[] = [
  { id: "star-citizen", name: "Star Citizen", exe: "StarCitizen.exe" },
];

const GAME_ID = /^[a-z0-9-]{1,48}$/;
const GAME_EXE = /^[\p{L}\p{N} ._()+-]{5,64}$/u;
// C0 controls, DEL and the C1 block: none of them belongs in a shown name.
const CONTROLS = /[\u0000-\u001f\u007f-\u009f]/g;

const cut = (s: string, n: number): string => [...s].slice(0, n).join("");

export const validGameId = (id: string): boolean => GAME_ID.test(id);
export const validExe = (exe: string): boolean =>
  GAME_EXE.test(exe) && exe.toLowerCase().endsWith(".exe");

/** A stored list as the pages use it: valid, unique by id and program, at most 32. */
export function cleanGames(v: unknown): RegisteredGame[] {
  if (!Array.isArray(v)) return [];
  const out: RegisteredGame[] = [];
  const ids = new Set<string>();
  const exes = new Set<string>();
  for (const entry of v) {
    if (!isObject(entry)) continue;
    const id = text(entry.id).trim();
    const name = cut(text(entry.name).replace(CONTROLS, "").trim(), 64);
    const exe = text(entry.exe).trim();
    if (!validGameId(id) || !validExe(exe) || !name) continue;
    if (ids.has(id) || exes.has(exe.toLowerCase())) continue;
    ids.add(id);
    exes.add(exe.toLowerCase());
    out.push({
      id,
      name,
      exe,
      share: typeof entry.share === "boolean" ? entry.share : true,
    });
    if (out.length === MAX_GAMES) break;
  }
  return out;
}

/** The id a name gets: lower-case letters and digits joined by "-". */
export function gameIdOf(name: string): string {
  const id = name
    .toLowerCase()
    .normalize("NFKD")
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return id.slice(0, 48).replace(/-+$/, "");
}

export const ADD_ERRORS = {
  name: "Give the game a name.",
  exe: "Use the game's program file name, like StarCitizen.exe.",
  full: "Up to 32 games can be registered.",
} as const;

export type AddResult =
  | { ok: true; games: RegisteredGame[]; game: RegisteredGame }
  | { ok: false; error: string };

/** Adds a game from the form's two texts; a pasted path keeps just the file name. */
export function addGame(
  games: readonly RegisteredGame[],
  nameText: string,
  programText: string,
): AddResult {
  const name = cut(nameText.trim(), 64);
  const id = gameIdOf(name);
  const exe = programText.trim().replace(/^.*[/\\]/, "");
  if (!name || !id) return { ok: false, error: ADD_ERRORS.name };
  if (!validExe(exe)) return { ok: false, error: ADD_ERRORS.exe };
  if (games.length >= MAX_GAMES) return { ok: false, error: ADD_ERRORS.full };
  if (games.some((g) => g.id === id))
    return { ok: false, error: `${name} is already registered.` };
  const lower = exe.toLowerCase();
  if (games.some((g) => g.exe.toLowerCase() === lower))
    return { ok: false, error: `${exe} is already registered.` };
  const game = { id, name, exe, share: true };
  return { ok: true, games: [...games, game], game };
}

export interface Shown {
  /** Registered games whose program runs, in registered order. */
  running: RegisteredGame[];
  shown: RegisteredGame | null;
  /** The manual choice, cleared when its game is no longer registered. */
  manual: string | null;
}

export function shownGame(
  games: readonly RegisteredGame[],
  runningExes: readonly string[],
  manual: string | null,
  choice: string | null,
): Shown {
  const lower = new Set(runningExes.map((e) => e.toLowerCase()));
  const running = games.filter((g) => lower.has(g.exe.toLowerCase()));
  const chosen = manual ? games.find((g) => g.id === manual) : undefined;
  const shown =
    chosen ?? running.find((g) => g.id === choice) ?? running[0] ?? null;
  return { running, shown, manual: chosen ? manual : null };
}

export interface Activity {
  gameId: string;
  name: string;
}

export function activityOf(
  shown: RegisteredGame | null,
  sharing: boolean,
  paused: boolean,
): Activity | null {
  if (!sharing || paused || !shown || !shown.share) return null;
  return { gameId: shown.id, name: shown.name };
}

export type Support = "supported" | "unsupported" | "offline";

export const communitySupport = (
  online: boolean,
  features: readonly string[],
): Support =>
  !online
    ? "offline"
    : features.includes("presenceActivity")
      ? "supported"
      : "unsupported";

const PALETTE = [
  "#7a2e45",
  "#7a4a12",
  "#5a5310",
  "#2f5f27",
  "#185c66",
  "#1f3f86",
  "#4b2f86",
  "#6e2a75",
];

export function gameIcon(
  id: string,
  name: string,
  size: number,
): { initials: string; colour: string; fontSize: number } {
  let hash = 0;
  for (let i = 0; i < id.length; i++)
    hash = (Math.imul(hash, 31) + id.charCodeAt(i)) >>> 0;
  const words = name.trim().split(/\s+/).filter(Boolean);
  const initials =
    words.length === 0
      ? "?"
      : words.length === 1
        ? [...words[0]!].slice(0, 2).join("")
        : [...words[0]!][0]! + [...words[1]!][0]!;
  return {
    initials: initials.toUpperCase(),
    colour: PALETTE[hash % 8]!,
    fontSize: Math.max(7, Math.round(size * 0.5)),
  };
}

/**
 * What was last told to the server, so an activity goes out only when it
 * changed or the connection is new.
 */
export class ActivityMemory<C> {
  private connection: C | null = null;
  private sent: Activity | null = null;

  /** The send to make now ({value, undo}), or null when nothing needs sending. */
  next(
    connection: C | null,
    value: Activity | null,
  ): { value: Activity | null; undo(): void } | null {
    if (connection === null) {
      this.connection = null;
      return null;
    }
    const fresh = connection !== this.connection;
    if (fresh && value === null) {
      this.connection = connection;
      this.sent = null;
      return null;
    }
    const same =
      (this.sent?.gameId ?? null) === (value?.gameId ?? null) &&
      (this.sent?.name ?? null) === (value?.name ?? null);
    if (!fresh && same) return null;
    const previous = fresh ? null : this.sent;
    this.connection = connection;
    this.sent = value;
    return {
      value,
      // A refused send is forgotten, so the next change sends again.
      undo: () => {
        if (this.connection === connection) this.sent = previous;
      },
    };
  }
}
