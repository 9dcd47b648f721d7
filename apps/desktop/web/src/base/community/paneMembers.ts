/**
 * The member pane's rows, built from what the server lists. An organisation
 * can hold tens of thousands of members, so the rows are built once per
 * change of the lists they come from (members, roles, presences), never per
 * draw of the window, and in one pass: each role found by id, no list copied
 * per member.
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

export function paneMembers(
  members: readonly { id?: unknown; [key: string]: unknown }[],
  roles: readonly PaneRole[],
  presences: ReadonlyMap<string, Presence>,
): PaneMember[] {
  const roleById = new Map<string, PaneRole>();
  for (const r of roles) if (!roleById.has(r.id)) roleById.set(r.id, r);
  const position = (r: PaneRole) => Number(r.position ?? 0);
  const rows: PaneMember[] = [];
  for (const m of members) {
    if (typeof m.id !== "string") continue;
    const id = m.id;
    // Lowest position first, as the server orders roles; most members hold
    // one or two, so the walk below costs next to nothing.
    let coloured: PaneRole | null = null;
    let named: PaneRole | null = null;
    for (const rid of texts(m.roleIds)) {
      const r = roleById.get(rid);
      if (!r) continue;
      if (
        COLOUR.test(text(r.color)) &&
        (!coloured || position(r) < position(coloured))
      )
        coloured = r;
      if (!PLAIN_ROLES.has(r.id) && (!named || position(r) < position(named)))
        named = r;
    }
    const p = presences.get(id);
    const status = p?.customStatus;
    const activity = p?.activity;
    rows.push({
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
    });
  }
  return rows;
}
