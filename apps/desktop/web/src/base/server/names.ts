/**
 * Display names of the accounts the community shows. Unknown ids are asked
 * for once per connection, in one "user.resolve" per turn of the event loop.
 * An id the server has not named has no name here: screens show a neutral
 * word for it, never the id.
 */
import { parseResolvedName } from "../parse/community";
import type { SessionCore } from "./core";
import { StateStore } from "./domain";

export interface NamesState {
  userNames: ReadonlyMap<string, string>;
}

export class NamesStore extends StateStore<NamesState> {
  private readonly asked = new Set<string>();
  private readonly queue = new Set<string>();
  private flushScheduled = false;

  constructor(private readonly core: SessionCore) {
    super({ userNames: new Map() }, core.hooks);
  }

  resolveUsers(ids: Iterable<string>): void {
    if (!this.core.isOnline()) return;
    const known = this.state.userNames;
    const wanted = [...new Set(ids)].filter(
      (id) => id && !known.has(id) && !this.asked.has(id),
    );
    if (wanted.length === 0) return;
    for (const id of wanted) this.asked.add(id);
    this.core.request("user.resolve", { userIds: wanted }).then(
      (answer) => {
        if (!Array.isArray(answer)) return;
        const next = new Map(this.state.userNames);
        for (const row of this.core.readList("name", answer, parseResolvedName))
          next.set(row.userId, row.displayName);
        this.set({ userNames: next });
      },
      () => {},
    );
  }

  displayNameOf(userId: string): string | null {
    const known = this.state.userNames.get(userId);
    if (known !== undefined) return known;
    if (this.core.isOnline() && !this.asked.has(userId)) {
      this.queue.add(userId);
      if (!this.flushScheduled) {
        this.flushScheduled = true;
        this.core.defer(() => {
          this.flushScheduled = false;
          const ids = [...this.queue];
          this.queue.clear();
          this.resolveUsers(ids);
        });
      }
    }
    return null;
  }
}
