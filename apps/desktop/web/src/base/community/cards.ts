/**
 * Member cards and full profiles, cached per session so long member lists
 * ask the server for a few cards at a time, not one per row.
 */
import type { Clock, TimerId } from "../env";
import { Signal } from "../store";
import { failureText } from "../errorText";

export interface ProfileCard {
  accountId: string;
  avatarImage?: string;
  accentColor?: string;
  [key: string]: unknown;
}

export const CARD_BATCH = 8;
export const CARD_PASS_DELAY_MS = 60;
export const CARD_FRESH_MS = 5 * 60_000;
export const WANTED_LIMIT = 400;
/** Room for every wanted card and some more, so a wanted card is never pushed out. */
export const CARD_LIMIT = WANTED_LIMIT + 100;

interface CardEntry {
  card: ProfileCard | null;
  at: number;
}

export class CardCache {
  private entries = new Map<string, CardEntry>();
  private inFlight = new Set<string>();
  /** Ids in the order they were last asked for, the newest last. */
  private wanted = new Set<string>();
  private generation = 0;
  private pass: TimerId | null = null;
  private passRunning = false;
  private sessionKey = "";
  private readonly changes = new Signal();

  constructor(
    private readonly clock: Clock,
    private fetchCards: ((ids: string[]) => Promise<ProfileCard[]>) | null,
  ) {}

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  private changed(): void {
    this.changes.emit();
  }

  /** A new session (server address and account) starts empty. */
  setSession(
    key: string,
    fetchCards: ((ids: string[]) => Promise<ProfileCard[]>) | null,
  ): void {
    this.fetchCards = fetchCards;
    if (key === this.sessionKey) return;
    this.sessionKey = key;
    this.generation += 1;
    this.entries.clear();
    this.inFlight.clear();
    this.wanted.clear();
    this.changed();
  }

  card(id: string): ProfileCard | null {
    return this.entries.get(id)?.card ?? null;
  }

  /** Asked by every row at every render, so it costs the same at any list size. */
  request(id: string): void {
    this.wanted.delete(id);
    this.wanted.add(id);
    if (this.wanted.size > WANTED_LIMIT)
      this.wanted.delete(this.wanted.values().next().value!);
    if (this.due(id, this.clock.now())) this.schedule();
  }

  /** The server said this member's card changed. */
  invalidate(id: string): void {
    this.entries.delete(id);
    this.schedule();
  }

  private schedule(): void {
    if (this.pass !== null || !this.fetchCards) return;
    this.pass = this.clock.setTimeout(() => {
      this.pass = null;
      void this.runPass();
    }, CARD_PASS_DELAY_MS);
  }

  private due(id: string, now: number): boolean {
    if (this.inFlight.has(id)) return false;
    const entry = this.entries.get(id);
    return !entry || now - entry.at >= CARD_FRESH_MS;
  }

  private async runPass(): Promise<void> {
    const fetch = this.fetchCards;
    if (this.passRunning || !fetch) return;
    const now = this.clock.now();
    const ids = [...this.wanted]
      .reverse()
      .filter((id) => this.due(id, now))
      .slice(0, CARD_BATCH);
    if (ids.length === 0) return;
    this.passRunning = true;
    for (const id of ids) this.inFlight.add(id);
    const generation = this.generation;
    try {
      const cards = await fetch(ids);
      if (generation === this.generation) {
        const at = this.clock.now();
        const byId = new Map(cards.map((c) => [c.accountId, c]));
        for (const id of ids) {
          this.entries.delete(id); // moved to the end of the order
          this.entries.set(id, { card: byId.get(id) ?? null, at });
        }
        this.evict();
        this.changed();
      }
    } catch {
      /* asked again on the next request */
    } finally {
      if (generation === this.generation)
        for (const id of ids) this.inFlight.delete(id);
      this.passRunning = false;
    }
    // Whatever was wanted meanwhile gets its own pass.
    const later = this.clock.now();
    if ([...this.wanted].some((id) => this.due(id, later))) this.schedule();
  }

  /** The oldest cards nobody wants go first; a wanted card only when nothing else is left. */
  private evict(): void {
    let over = this.entries.size - CARD_LIMIT;
    if (over <= 0) return;
    for (const id of this.entries.keys()) {
      if (over === 0) return;
      if (this.wanted.has(id)) continue;
      this.entries.delete(id);
      over -= 1;
    }
    for (const id of this.entries.keys()) {
      if (over === 0) return;
      this.entries.delete(id);
      over -= 1;
    }
  }
}

export const PROFILE_FRESH_MS = 2 * 60_000;
export const PROFILE_LIMIT = 48;

export type CardStatus =
  "loading" | "unknown" | "error" | "hidden" | "fresh" | "stale";

interface ProfileEntry {
  profile: Record<string, unknown> | null;
  at: number;
  error: string | null;
}

export class ProfileCache {
  private entries = new Map<string, ProfileEntry>();
  private inFlight = new Set<string>();
  private generation = 0;
  private sessionKey = "";
  private readonly changes = new Signal();

  constructor(private readonly clock: Clock) {}

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  private changed(): void {
    this.changes.emit();
  }

  setSession(key: string): void {
    if (key === this.sessionKey) return;
    this.sessionKey = key;
    this.generation += 1;
    this.entries.clear();
    this.inFlight.clear();
    this.changed();
  }

  profile(id: string): Record<string, unknown> | null {
    return this.entries.get(id)?.profile ?? null;
  }

  status(id: string, online: boolean): CardStatus {
    const entry = this.entries.get(id);
    if (this.inFlight.has(id) || (online && !entry)) return "loading";
    if (!entry) return "unknown";
    if (entry.error !== null) return "error";
    if (entry.profile === null) return "hidden";
    return online && this.clock.now() - entry.at < PROFILE_FRESH_MS
      ? "fresh"
      : "stale";
  }

  errorOf(id: string): string | null {
    return this.entries.get(id)?.error ?? null;
  }

  /** Fetches the member's profile unless a fresh one or a fetch exists. */
  async ensure(
    id: string,
    online: boolean,
    fetchProfile: (id: string) => Promise<Record<string, unknown> | null>,
  ): Promise<void> {
    const entry = this.entries.get(id);
    if (
      !online ||
      this.inFlight.has(id) ||
      (entry && this.clock.now() - entry.at < PROFILE_FRESH_MS)
    )
      return;
    const generation = this.generation;
    this.inFlight.add(id);
    this.changed();
    let next: ProfileEntry;
    try {
      next = {
        profile: await fetchProfile(id),
        at: this.clock.now(),
        error: null,
      };
    } catch (error) {
      next = {
        profile: null,
        at: this.clock.now(),
        error: failureText(error),
      };
    }
    if (generation !== this.generation) return;
    this.inFlight.delete(id);
    this.entries.delete(id);
    this.entries.set(id, next);
    while (this.entries.size > PROFILE_LIMIT)
      this.entries.delete(this.entries.keys().next().value!);
    this.changed();
  }
}

// A picture carried in the record itself, as base64 of a common raster type:
// nothing else, so no address is fetched and a value cannot close its own
// quotes or url( wherever it is used.
const RASTER_DATA_URL =
  /^data:image\/(?:png|jpeg|jpg|gif|webp);base64,[A-Za-z0-9+/]+={0,2}$/i;

/** Only pictures carried in the record itself are shown; no address is fetched. */
export const safeImage = (src: unknown): string | null =>
  typeof src === "string" && RASTER_DATA_URL.test(src) ? src : null;
