import type { OperationalProfile } from "../../base/serverProfile/form";
import type { CatalogSource } from "../catalog/useCatalog";

type Obj = Record<string, unknown>;

/** What the profile section's server cards take from the connection and the host. */
export interface ProfilePort {
  online: boolean;
  /** The current server address and the signed-in account; empty while unknown. */
  server: string;
  accountId: string;
  /** Whether the server refuses a save made from an outdated profile. */
  protectedSave: boolean;
  /** A request through the operations client. */
  call(method: string, params: unknown): Promise<unknown>;
  /** The operations snapshot's asset definitions and qualifications. */
  definitions: Obj[];
  qualifications: Obj[];
  memberQualifications: Obj[];
  syncPlan(args: {
    server: string;
    accountId: string;
    remoteMarker: string;
  }): Promise<unknown>;
  pushPayload(current: OperationalProfile): Promise<unknown>;
  recordSync(args: {
    server: string;
    accountId: string;
    remoteMarker: string;
  }): Promise<unknown>;
  catalog: CatalogSource | null;
}
