import { opsArea } from "../../base/ops/client";
import { useCallback, useMemo } from "react";
import { useExternal } from "../../ui/kit/store";
import { isList, isObject } from "../../base/server/domain";
import { useServices } from "../../ui/context";
import { ServerProfileCards } from "../../ui/serverProfile/ServerProfileCards";
import type { ProfilePort } from "../../ui/serverProfile/port";
import { useCatalogSource } from "../catalog/CatalogSection";
import type { ServerShell } from "../server/shell";

type Obj = Record<string, unknown>;
const objects = (v: unknown): Obj[] => (isList(v) ? v.filter(isObject) : []);

/** The profile section's server cards over the shell's connection and the host's sync commands. */
export function ServerProfileSection({ shell }: { shell: ServerShell }) {
  const host = useServices().host;
  const connection = shell.view?.connection ?? null;
  const catalog = useCatalogSource(shell);
  const online = shell.conn.state === "online";
  const subscribe = useCallback(
    (l: () => void) => (connection ? connection.subscribe(l) : () => {}),
    [connection],
  );
  // The snapshot's lists move with the ops stream; the cards read them fresh.
  const opsData = useExternal(subscribe, () =>
    connection ? connection.area(opsArea).data : null,
  );
  const selfId = connection?.selfId() ?? "";
  const protectedSave =
    connection?.supportsFeature("profilePrecondition") ?? false;
  const port: ProfilePort | null = useMemo(() => {
    if (!connection || !opsData) return null;
    const snapshot = opsData as unknown as Obj;
    return {
      online,
      server: connection.address,
      accountId: selfId,
      protectedSave,
      call: (method, params) => connection.area(opsArea).call(method, params),
      definitions: objects(snapshot.assetDefinitions),
      qualifications: objects(snapshot.qualifications),
      memberQualifications: objects(snapshot.memberQualifications),
      syncPlan: (args) => host.invoke("profile_sync_plan", args),
      pushPayload: (current) =>
        host.invoke("profile_push_payload", { current }),
      recordSync: (args) => host.invoke("profile_sync_recorded", args),
      catalog,
    };
  }, [connection, online, selfId, protectedSave, host, catalog, opsData]);
  if (!port) return null;
  return <ServerProfileCards port={port} />;
}
