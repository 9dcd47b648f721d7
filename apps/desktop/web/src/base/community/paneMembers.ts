/**
 * The member pane's rows, built from what the server lists. An organisation
 * can hold tens of thousands of members, so the rows are built in one pass
 * (each role found by id, no list copied per member) when the members or
 * roles change, and a presence change rebuilds only the rows it names.
 */
import { isObject, text, texts } from "../records";
import {
  MOVES_AT_MOST,
  type MemberGroups,
  memberGroups,
  moveMember,
} from "./memberGroups";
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

const COLOUR = /^#[0-9a-fA-F]{6}$/;
const PLAIN_ROLES = new Set(["role_member", "role-member"]);

type MemberRecord = { id?: unknown; [key: string]: unknown };

/** Whose presence changed since a mark (see `ChangeLog`). */
export interface PresenceChanges {
  readonly at: number;
  since(at: number): readonly string[] | null;
}

/**
 * The pane's rows of one list of members and roles, grouped, kept between
 * presence changes: a change rebuilds only the rows whose presence record is
 * another object and moves them between the groups in place. Given the
 * presence changes, only the members they name are looked at. A change gives
 * a new groups object (over the same lists); none gives the same one, so the
 * pane has nothing to do.
 */
export class PaneRows {
  private members: readonly MemberRecord[] | null = null;
  private roles: readonly PaneRole[] | null = null;
  private presences: ReadonlyMap<string, Presence> | null = null;
  private roleById = new Map<string, PaneRole>();
  private sources: MemberRecord[] = [];
  private placeById = new Map<string, number>();
  private from: (Presence | undefined)[] = [];
  private rows: PaneMember[] = [];
  private groups: MemberGroups<PaneMember> = memberGroups([]);
  /** The mark of the presence changes the rows have seen. */
  private seen = -1;

  of(
    members: readonly MemberRecord[],
    roles: readonly PaneRole[],
    presences: ReadonlyMap<string, Presence>,
    changes?: PresenceChanges,
  ): MemberGroups<PaneMember> {
    const named = changes?.since(this.seen) ?? null;
    this.seen = changes?.at ?? -1;
    if (
      members !== this.members ||
      roles !== this.roles ||
      presences !== this.presences
    ) {
      this.members = members;
      this.roles = roles;
      this.presences = presences;
      this.roleById = new Map();
      for (const r of roles)
        if (!this.roleById.has(r.id)) this.roleById.set(r.id, r);
      this.sources = members.filter((m) => typeof m.id === "string");
      this.placeById = new Map(
        this.sources.map((m, i) => [m.id as string, i] as const),
      );
      this.from = this.sources.map((m) => presences.get(m.id as string));
      this.rows = this.sources.map((m, i) => this.row(m, this.from[i]));
      return (this.groups = memberGroups(this.rows));
    }
    const moves: [PaneMember, PaneMember][] = [];
    const look = (i: number) => {
      const m = this.sources[i]!;
      const p = presences.get(m.id as string);
      if (p === this.from[i]) return;
      this.from[i] = p;
      const now = this.row(m, p);
      moves.push([this.rows[i]!, now]);
      this.rows[i] = now;
    };
    // A member listed twice has two rows: only the walk of all finds both.
    const byName = this.placeById.size === this.sources.length;
    if (named && byName && named.length < this.sources.length)
      for (const id of named) {
        const i = this.placeById.get(id);
        if (i !== undefined) look(i);
      }
    else for (let i = 0; i < this.sources.length; i++) look(i);
    if (moves.length === 0) return this.groups;
    const groups = { ...this.groups };
    const moved =
      moves.length <= MOVES_AT_MOST &&
      moves.every(([was, now]) => moveMember(groups, was, now));
    return (this.groups = moved ? groups : memberGroups(this.rows));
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
      // A member the server names by neither reads as a neutral word where
      // the pane draws it, never as the account id.
      name: shownName(text(m.displayName) || text(m.username)),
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
