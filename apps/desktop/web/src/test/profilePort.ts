/**
 * The profile cards' port as the profile section builds it, over a member
 * signed in to the test server. The host's side (the local profile and its
 * sync record) is the test's to give; by default it has nothing to offer.
 */
import type { ProfilePort } from "../ui/serverProfile/port";
import { catalogSource } from "./catalogSource";
import type { Member } from "./orgServer";

type Obj = Record<string, unknown>;
type HostSide = Pick<ProfilePort, "syncPlan" | "pushPayload" | "recordSync">;

const list = (v: unknown): Obj[] => (Array.isArray(v) ? (v as Obj[]) : []);

export function profilePort(me: Member, host: Partial<HostSide> = {}) {
  const { connection } = me;
  const snapshot = () => connection.ops.data as unknown as Obj;
  const port: ProfilePort = {
    online: true,
    server: connection.address,
    accountId: me.id,
    protectedSave: connection.supportsFeature("profilePrecondition"),
    call: (method, params) => connection.ops.call(method, params),
    get definitions() {
      return list(snapshot().assetDefinitions);
    },
    get qualifications() {
      return list(snapshot().qualifications);
    },
    get memberQualifications() {
      return list(snapshot().memberQualifications);
    },
    syncPlan: async () => ({ decision: "up_to_date" }),
    pushPayload: () => Promise.reject(new Error("no local profile")),
    recordSync: async () => null,
    catalog: catalogSource(me),
    ...host,
  };
  return port;
}
