import { catalogArea } from "../../base/server/areas";
import { useMemo } from "react";
import { CatalogPage } from "../../ui/catalog/CatalogPage";
import type { CatalogSource } from "../../ui/catalog/useCatalog";
import { useOrgSection } from "../server/orgSection";
import type { ServerShell } from "../server/shell";

/**
 * The catalogue of the shell's connection as views take it; null without a
 * connection. Screens that link records to catalogue entries pass this to
 * `CatalogPicker`.
 */
export function useCatalogSource(shell: ServerShell): CatalogSource | null {
  const { connection, subscribe, online } = useOrgSection(shell);
  return useMemo(
    () =>
      connection
        ? { client: connection.area(catalogArea), subscribe, online }
        : null,
    [connection, subscribe, online],
  );
}

/** The "catalog" section of the server's shell. */
export function CatalogSection({ shell }: { shell: ServerShell }) {
  const source = useCatalogSource(shell);
  const { nameOf } = useOrgSection(shell);
  const connection = shell.view?.connection ?? null;
  if (!source || !connection) return null;
  return (
    <CatalogPage
      source={source}
      canManage={connection.hasCapability("manageServer")}
      nameOf={nameOf}
    />
  );
}
