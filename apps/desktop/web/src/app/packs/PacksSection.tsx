import { opsArea } from "../../base/ops/client";
import {
  automationArea,
  knowledgeArea,
  packsArea,
  trainingArea,
} from "../../base/server/areas";
import { listOf } from "../../base/knowledge/model";
import { isList, isObject } from "../../base/server/domain";
import { toState } from "../../base/training/model";
import { PacksPage } from "../../ui/packs/PacksPage";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";

const str = (v: unknown) => (typeof v === "string" ? v : "");

/** The packs section of the server's shell. */
export function PacksSection({ shell }: { shell: ServerShell }) {
  const { connection, subscribe, online, nameOf } = useOrgSection(shell);
  if (!connection) return null;
  const rules = connection.area(automationArea).data?.rules;
  return (
    <PacksPage
      client={connection.area(packsArea)}
      subscribe={subscribe}
      online={online}
      allowed={connection.hasCapability("manageOperations")}
      nameOf={nameOf}
      choices={() => ({
        operations: connection.area(opsArea).data.operations.map((o) => ({
          id: o.id,
          name: o.name,
        })),
        knowledge: listOf(connection.area(knowledgeArea).data)
          .docs.filter((d) => d.status === "published")
          .map((d) => ({ id: d.id, name: d.title })),
        tracks: toState(connection.area(trainingArea).data.state)
          .tracks.filter((tr) => tr.status === "active")
          .map((tr) => ({ id: tr.id, name: tr.name })),
        rules: (isList(rules) ? rules.filter(isObject) : []).map((r) => ({
          id: str(r.id),
          name: str(r.name),
        })),
      })}
    />
  );
}
