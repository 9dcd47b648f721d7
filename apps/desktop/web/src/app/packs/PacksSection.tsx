import { useCallback } from "react";
import { listOf } from "../../base/knowledge/model";
import { isList, isObject } from "../../base/server/domain";
import { toState } from "../../base/training/model";
import { useI18n } from "../../ui/context";
import { PacksPage } from "../../ui/packs/PacksPage";
import type { ServerShell } from "../server/shell";
import { shownName } from "../../base/kit/identity";

const str = (v: unknown) => (typeof v === "string" ? v : "");

/** The packs section of the server's shell. */
export function PacksSection({ shell }: { shell: ServerShell }) {
  const { t } = useI18n();
  const connection = shell.view?.connection ?? null;
  const subscribe = useCallback(
    (listener: () => void) =>
      connection ? connection.subscribe(listener) : () => {},
    [connection],
  );
  if (!connection) return null;
  const selfId = connection.selfId();
  const rules = connection.automation.data?.rules;
  return (
    <PacksPage
      client={connection.packs}
      subscribe={subscribe}
      online={shell.conn.state === "online"}
      allowed={connection.hasCapability("manageOperations")}
      nameOf={(id) =>
        id === selfId
          ? t("common.you")
          : shownName(connection.displayNameOf(id))
      }
      choices={() => ({
        operations: connection.ops.data.operations.map((o) => ({
          id: o.id,
          name: o.name,
        })),
        knowledge: listOf(connection.knowledge.data)
          .docs.filter((d) => d.status === "published")
          .map((d) => ({ id: d.id, name: d.title })),
        tracks: toState(connection.training.data.state)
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
