/**
 * The Roles tab: the board managers' panel over this board's lists, fetched
 * while the tab is open and fetched again when the caller's authority, the
 * board's mission assignments or one of the panel's own changes moves them.
 */
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useState,
  useSyncExternalStore,
} from "react";
import {
  type CapabilityGrant,
  type EnforcementStage,
  type TacticalAuthority,
  can,
} from "../../base/tactical/authority";
import type { TacticalSnapshot } from "../../base/tactical/model";
import {
  type AdminAuditRecord,
  pickerAccounts,
  readAudit,
  readGrants,
  readRoleRows,
} from "../../base/tactical/panel";
import type { TacticalStore } from "../../base/tactical/store";
import { RolesPanel } from "./RolesPanel";

/** What the tab needs of the connection beyond the board: who is present. */
export interface RolesSource {
  /** Accounts whose presence is not "offline". */
  present(): readonly string[];
}

export const RolesSourceContext = createContext<RolesSource | null>(null);

interface Lists {
  boardId: string;
  roles: { accountId: string; role: string }[];
  grants: CapabilityGrant[];
  audit: AdminAuditRecord[];
}

const ROLES_CAPABILITY = "tactical.board.roles";

export function RolesTab({
  tactical,
  snapshot,
  authority,
  selfId = "",
  nameOf,
}: {
  tactical: TacticalStore;
  snapshot: TacticalSnapshot;
  authority: TacticalAuthority | null;
  selfId?: string;
  nameOf(id: string): string;
}) {
  const source = useContext(RolesSourceContext);
  const boardId = snapshot.boardId;
  const authorityRev = useSyncExternalStore(
    tactical.subscribe,
    () => tactical.getState().tacticalAuthorityRev.get(boardId) ?? 0,
  );
  const assignmentsKey = snapshot.assignments
    .map((a) => `${a.id}:${a.revision}`)
    .join(",");
  const allowed = !!authority && can(authority, ROLES_CAPABILITY);
  const withAudit = !!authority?.capabilities.includes(ROLES_CAPABILITY);
  // Raised after each change of roles and grants this panel made.
  const [changes, setChanges] = useState(0);
  const [lists, setLists] = useState<Lists | null>(null);

  useEffect(() => {
    // Nothing is asked before the caller's authority is known.
    if (!authority) return;
    if (!allowed) {
      setLists(null);
      return;
    }
    let current = true;
    void tactical.fetchRolesPanel(boardId).then((answer) => {
      if (!current || answer.boardId !== boardId) return;
      setLists({
        boardId,
        roles: readRoleRows(answer.roles),
        grants: readGrants(answer.grants),
        audit: readAudit(answer.audit),
      });
    });
    return () => {
      current = false;
    };
  }, [
    tactical,
    boardId,
    authority,
    allowed,
    withAudit,
    authorityRev,
    assignmentsKey,
    changes,
  ]);

  const shown = lists?.boardId === boardId ? lists : null;
  const roles = shown?.roles ?? [];
  const grants = shown?.grants ?? [];
  const assignments = snapshot.assignments;
  // Presence is read as the panel draws: who is here changes too often to follow.
  const accounts = pickerAccounts(
    roles,
    assignments,
    grants,
    source?.present() ?? [],
  );

  const send = useCallback(
    async (method: Parameters<TacticalStore["send"]>[0], args: object) =>
      tactical.send(method, { boardId, ...args }),
    [tactical, boardId],
  );
  const thenReload = (done: Promise<unknown>) =>
    void done.then(() => setChanges((n) => n + 1));

  return (
    <RolesPanel
      enforcement={authority?.enforcement ?? "observe"}
      roles={roles}
      assignments={assignments}
      grants={grants}
      audit={shown?.audit ?? []}
      wings={snapshot.wings}
      accounts={accounts}
      selfId={selfId}
      nameOf={nameOf}
      onSetEnforcement={(stage: EnforcementStage) =>
        // The stage shown is the caller's authority's: read it again.
        void send("setEnforcement", { stage }).then(() =>
          tactical.loadAuthority(boardId).catch(() => null),
        )
      }
      onSetRole={(accountId, role) =>
        thenReload(send("setRole", { accountId, role }))
      }
      onSetAssignment={(a) => void send("setAssignment", a)}
      onClearAssignment={(accountId) =>
        void send("clearAssignment", { accountId })
      }
      onSetGrant={(g) => thenReload(send("setGrant", g))}
      onRemoveGrant={({ accountId, capability, scopeKind, scopeRef }) =>
        thenReload(
          send("removeGrant", { accountId, capability, scopeKind, scopeRef }),
        )
      }
    />
  );
}
