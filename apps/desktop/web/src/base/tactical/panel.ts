/**
 * What the Roles panel and the authority chip show, apart from drawing:
 * names with their fallback, the accounts offered in the pickers, the grant
 * and audit lines, and the two-press step into enforcement.
 */
import type {
  CapabilityGrant,
  EnforcementStage,
  TacticalAuthority,
} from "./authority";
import { TACTICAL_PREFIX } from "./authority";

/** A display name, or the id's first 16 characters and "…" when none is known. */
export function accountLabel(
  id: string,
  nameOf: (id: string) => string | undefined,
): string {
  const name = nameOf(id);
  return name && name !== id ? name : `${id.slice(0, 16)}…`;
}

/** The accounts of the pickers: everyone the board mentions or who is present, sorted. */
export function pickerAccounts(
  roles: readonly { accountId: string }[],
  assignments: readonly { accountId: string }[],
  grants: readonly { accountId: string }[],
  present: readonly string[],
): string[] {
  const all = new Set<string>(present);
  for (const row of [...roles, ...assignments, ...grants])
    all.add(row.accountId);
  all.delete("");
  return [...all].sort();
}

/** "wing:wing-abc…" — the scope kind, and a ref's first 14 characters when there is one. */
export function grantScope(g: Pick<CapabilityGrant, "scopeKind" | "scopeRef">) {
  return g.scopeRef
    ? `${g.scopeKind}:${g.scopeRef.slice(0, 14)}…`
    : g.scopeKind;
}

/** A grant of the caller's own, as "My authority" lists it. */
export function ownGrantLine(g: Omit<CapabilityGrant, "accountId">): string {
  const scope =
    g.scopeKind === "board"
      ? ""
      : ` (${g.scopeKind}${g.scopeRef ? `:${g.scopeRef}` : ""})`;
  return `${g.mode} · ${g.capability}${scope}`;
}

export interface AdminAuditRecord {
  id: string;
  kind: string;
  actorId: string;
  targetId: string;
  action: string;
  detail: string;
  createdAt: string;
}

/** One line of the admin audit after its time; denials are marked to stand out. */
export function auditLine(
  r: AdminAuditRecord,
  nameOf: (id: string) => string,
  system: string,
): { text: string; denial: boolean } {
  const actor = r.actorId ? nameOf(r.actorId) : system;
  if (r.kind === "denial") {
    const method = r.action.startsWith(TACTICAL_PREFIX)
      ? r.action.slice(TACTICAL_PREFIX.length)
      : r.action;
    return { text: `${actor} denied ${method} — ${r.detail}`, denial: true };
  }
  const target = r.targetId ? ` → ${nameOf(r.targetId)}` : "";
  return { text: `${actor} ${r.action}${target} — ${r.detail}`, denial: false };
}

/** "⛨ role", with " · " and the assignment's label when the caller has one. */
export function chipText(authority: TacticalAuthority): string {
  return `⛨ ${chipLabel(authority)}`;
}

/** The chip's words without its shield, for a screen that draws the shield. */
export function chipLabel(authority: TacticalAuthority): string {
  const label = authority.assignment?.assignment;
  return `${authority.role}${label ? ` · ${label}` : ""}`;
}

/**
 * A press on an enforcement button: going to "enforce" takes a second
 * press; any other stage goes at once and forgets a pending confirmation.
 */
export function pressStage(
  pending: boolean,
  pressed: EnforcementStage,
): { send: EnforcementStage | null; pending: boolean } {
  if (pressed !== "enforce") return { send: pressed, pending: false };
  return pending
    ? { send: "enforce", pending: false }
    : { send: null, pending: true };
}

// ---- the panel's lists as the server sends them --------------------------------

type Row = Record<string, unknown>;
const rowsOf = (list: unknown): Row[] =>
  Array.isArray(list)
    ? list.filter(
        (r): r is Row =>
          typeof r === "object" && r !== null && !Array.isArray(r),
      )
    : [];
const text = (v: unknown) => (typeof v === "string" ? v : "");

/** Role rows with an account; a row without one is dropped. */
export function readRoleRows(
  list: unknown,
): { accountId: string; role: string }[] {
  return rowsOf(list)
    .filter((r) => text(r.accountId) !== "")
    .map((r) => ({ accountId: text(r.accountId), role: text(r.role) }));
}

/** Grants with an account and a capability; the mode is "grant" unless it says "revoke". */
export function readGrants(list: unknown): CapabilityGrant[] {
  return rowsOf(list)
    .filter((r) => text(r.accountId) !== "" && text(r.capability) !== "")
    .map((r) => ({
      accountId: text(r.accountId),
      capability: text(r.capability),
      scopeKind: text(r.scopeKind) || "board",
      scopeRef: text(r.scopeRef),
      mode: r.mode === "revoke" ? "revoke" : "grant",
    }));
}

/** Audit records with an id; missing texts read as empty. */
export function readAudit(list: unknown): AdminAuditRecord[] {
  return rowsOf(list)
    .filter((r) => text(r.id) !== "")
    .map((r) => ({
      id: text(r.id),
      kind: text(r.kind),
      actorId: text(r.actorId),
      targetId: text(r.targetId),
      action: text(r.action),
      detail: text(r.detail),
      createdAt: text(r.createdAt),
    }));
}
