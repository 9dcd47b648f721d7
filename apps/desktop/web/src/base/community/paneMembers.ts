/**
 * The member pane's rows, built from what the server lists. An organisation
 * can hold tens of thousands of members, so the rows are built in one pass
 * (each role found by id, no list copied per member) when the members or
 * roles change, and a presence change rebuilds only the rows it names.
 */
import { isObject, texts } from "../records";
import type { Presence } from "../server/presence";
import { shownName } from "../kit/identity";

export interface PaneMember {
  id: string;
  name: string;
  presence: string;
  /** The highest-positioned role with a usable colour, if any. */
  roleColour: string | null;
  /** The highest-positioned role other than the plain member role. */
  roleName: string | null;
  statusText: string;
  game: string | null;
  image: string | null;
}

export interface PaneRole {
  id: string;
  name?: unknown;
  color?: unknown;
  position?: unknown;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");
const COLOUR = /^#[0-9a-fA-F]{6}$/;
const PLAIN_ROLES = new Set(["role_member", "role-member"]);

type MemberRecord = { id?: unknown; [key: string]: unknown };

/**
 * The rows of one list of members and roles, kept between presence changes:
 * a change rebuilds only the rows whose presence record is another object,
 * and when none is, the same list comes back, so the pane has nothing to do.
 */
export class PaneRows {
  private members: readonly MemberRecord[] | null = null;
  private roles: readonly PaneRole[] | null = null;
  private roleById = new Map<string, PaneRole>();
  private sources: MemberRecord[] = [];
  private from: (Presence | undefined)[] = [];
  private rows: PaneMember[] = [];

  of(
    members: readonly MemberRecord[],
    roles: readonly PaneRole[],
    presences: ReadonlyMap<string, Presence>,
  ): PaneMember[] {
    if (members !== this.members || roles !== this.roles) {
      this.members = members;
      this.roles = roles;
      this.roleById = new Map();
      for (const r of roles)
        if (!this.roleById.has(r.id)) this.roleById.set(r.id, r);
      this.sources = members.filter((m) => typeof m.id === "string");
      this.from = this.sources.map((m) => presences.get(m.id as string));
      this.rows = this.sources.map((m, i) => this.row(m, this.from[i]));
      return this.rows;
    }
    let next: PaneMember[] | null = null;
    for (let i = 0; i < this.sources.length; i++) {
      const m = this.sources[i]!;
      const p = presences.get(m.id as string);
      if (p === this.from[i]) continue;
      next ??= this.rows.slice();
      this.from[i] = p;
      next[i] = this.row(m, p);
    }
    if (next) this.rows = next;
    return this.rows;
  }

  private row(m: MemberRecord, p: Presence | undefined): PaneMember {
    const id = m.id as string;
    const position = (r: PaneRole) => Number(r.position ?? 0);
    // Lowest position first, as the server orders roles; most members hold
    // one or two, so the walk costs next to nothing.
    let coloured: PaneRole | null = null;
    let named: PaneRole | null = null;
    for (const rid of texts(m.roleIds)) {
      const r = this.roleById.get(rid);
      if (!r) continue;
      if (
        COLOUR.test(text(r.color)) &&
        (!coloured || position(r) < position(coloured))
      )
        coloured = r;
      if (!PLAIN_ROLES.has(r.id) && (!named || position(r) < position(named)))
        named = r;
    }
    const status = p?.customStatus;
    const activity = p?.activity;
    return {
      id,
      name: shownName(text(m.displayName) || text(m.username) || id),
      presence: p?.state ?? "offline",
      roleColour: coloured ? text(coloured.color) : null,
      roleName: named ? text(named.name) : null,
      statusText: status
        ? [status.emoji ?? "", status.text].filter(Boolean).join(" ")
        : "",
      game:
        isObject(activity) && typeof activity.name === "string"
          ? activity.name
          : null,
      image: null,
    };
  }
}
