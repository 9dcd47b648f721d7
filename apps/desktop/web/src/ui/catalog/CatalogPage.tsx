import { useState } from "react";
import { addToCompare, compareRows } from "../../base/catalog/compare";
import {
  ENTITY_KINDS,
  type Entity,
  type Hit,
  attributionStrip,
  defaultPatch,
  hasPromoted,
} from "../../base/catalog/model";
import { summaryLine } from "../../base/catalog/summary";
import { errorText } from "../../base/server/errors";
import { useI18n, useServices } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { CatalogAdmin } from "./CatalogAdmin";
import { AttributionStrip } from "./Attribution";
import { EntityView } from "./EntityView";
import { type CatalogSource, useCatalog, useDebounced } from "./useCatalog";
import { Select } from "../kit/Select";

export const SEARCH_DEBOUNCE_MS = 150;
const SEARCH_LIMIT = 60;

/** The "catalog" section: search, an entity, the comparison and, for managers, the administration. */
export function CatalogPage({
  source,
  canManage,
  nameOf,
}: {
  source: CatalogSource;
  canManage: boolean;
  /** A member's name, for the records the administration lists. */
  nameOf(id: string): string;
}) {
  const { t } = useI18n();
  const { env } = useServices();
  const { api, version, loaded, loadError } = useCatalog(source);
  const [query, setQuery] = useState("");
  const [kind, setKind] = useState("");
  const [view, setView] = useState<"table" | "cards">("table");
  const [result, setResult] = useState<{ hits: Hit[]; total: number } | null>(
    null,
  );
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [entity, setEntity] = useState<Entity | null>(null);
  const [compare, setCompare] = useState<Entity[]>([]);
  const [admin, setAdmin] = useState(false);
  const patches = api.patches;
  const providers = api.providers;
  const promoted = hasPromoted(patches);
  const selected = source.client.selectedPatch;

  useDebounced(
    env.clock,
    SEARCH_DEBOUNCE_MS,
    () => {
      if (!source.online || !loaded || !promoted) return;
      let live = true;
      setSearching(true);
      api
        .search({ query, kinds: kind ? [kind] : [], limit: SEARCH_LIMIT })
        .then(
          (a) => {
            if (!live) return;
            setResult(a);
            setSearching(false);
            setError(null);
          },
          (e: unknown) => {
            if (!live) return;
            setSearching(false);
            setError(errorText(e));
          },
        );
      return () => {
        live = false;
      };
    },
    [query, kind, selected, version, loaded, promoted, source.online],
  );

  if (!source.online) return <Muted>{t("common.offline")}</Muted>;

  const open = async (hit: Hit) => {
    setError(null);
    try {
      setEntity(await api.get(hit.id));
    } catch (e) {
      setError(errorText(e));
    }
  };
  const rows = compareRows(compare);

  return (
    <div className="cv-catalog" data-testid="catalog-page">
      <header className="cv-catalog-head">
        <h2>{t("catalog.title")}</h2>
        <p className="cv-muted">{t("catalog.intro")}</p>
      </header>
      <ErrorText testId="catalog-error">{error ?? loadError}</ErrorText>
      {!loaded ? (
        <Muted>{t("common.loading")}</Muted>
      ) : !promoted ? (
        <Muted>
          {t(canManage ? "catalog.empty.admin" : "catalog.empty.member")}
        </Muted>
      ) : (
        <>
          <div className="cv-catalog-controls">
            <label className="cv-catalog-control">
              <span className="cv-field-label">{t("catalog.patch")}</span>
              <Select
                className="gu-input"
                value={selected}
                data-testid="catalog-patch"
                onChange={(v) => source.client.selectPatch(v)}
              >
                <option value="">
                  {t("catalog.patch.default", {
                    code: defaultPatch(patches)?.code || "—",
                  })}
                </option>
                {patches
                  .filter((p) => p.promotedSnapshotId)
                  .map((p) => (
                    <option key={p.code} value={p.code}>
                      {p.code}
                    </option>
                  ))}
              </Select>
            </label>
            <label className="cv-catalog-control cv-catalog-query">
              <span className="cv-visually-hidden">
                {t("catalog.search.placeholder")}
              </span>
              <input
                className="gu-input"
                type="search"
                value={query}
                placeholder={t("catalog.search.placeholder")}
                data-testid="catalog-search"
                onChange={(e) => setQuery(e.target.value)}
              />
            </label>
            <label className="cv-catalog-control">
              <span className="cv-field-label">{t("catalog.kind")}</span>
              <Select
                className="gu-input"
                value={kind}
                data-testid="catalog-kind"
                onChange={(v) => setKind(v)}
              >
                <option value="">{t("catalog.kind.all")}</option>
                {ENTITY_KINDS.map((k) => (
                  <option key={k} value={k}>
                    {t(`catalog.kind.${k}`)}
                  </option>
                ))}
              </Select>
            </label>
            <Button
              title={t("catalog.view.toggle.title")}
              onClick={() => setView(view === "table" ? "cards" : "table")}
              testId="catalog-view-toggle"
            >
              {t(
                view === "table" ? "catalog.view.cards" : "catalog.view.table",
              )}
            </Button>
          </div>
          <p
            className="cv-muted"
            aria-live="polite"
            data-testid="catalog-total"
          >
            {searching
              ? t("common.loading")
              : result
                ? result.total === 0
                  ? t("catalog.search.none")
                  : t("catalog.search.total", { n: result.total })
                : null}
          </p>
          {result && result.hits.length > 0 && (
            <Results
              hits={result.hits}
              view={view}
              onOpen={(h) => void open(h)}
            />
          )}
          {entity && (
            <EntityView
              api={api}
              entity={entity}
              providers={providers}
              patchCode={selected || defaultPatch(patches)?.code || ""}
              canManage={canManage}
              version={version}
              onCompare={() => setCompare((list) => addToCompare(list, entity))}
              onClose={() => setEntity(null)}
              onReplace={setEntity}
            />
          )}
          {compare.length > 0 && (
            <section
              className="gu-glass cv-catalog-compare"
              data-testid="catalog-compare"
            >
              <header className="cv-catalog-entity-head">
                <h3>{t("catalog.compare.title")}</h3>
                <Button variant="ghost" onClick={() => setCompare([])}>
                  {t("catalog.compare.clear")}
                </Button>
              </header>
              <div className="cv-catalog-scroll">
                <table className="cv-catalog-table">
                  <thead>
                    <tr>
                      <th />
                      {compare.map((e) => (
                        <th key={e.id} scope="col">
                          {e.name}
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {rows.map((r) => (
                      <tr key={r.field} data-differs={r.differs || undefined}>
                        <th scope="row">{r.field}</th>
                        {r.values.map((v, i) => (
                          <td
                            key={i}
                            className={
                              r.differs ? "cv-catalog-differs" : undefined
                            }
                          >
                            {v}
                          </td>
                        ))}
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            </section>
          )}
        </>
      )}
      {canManage && (
        <section className="cv-catalog-admin-wrap">
          <Button
            onClick={() => setAdmin(!admin)}
            expanded={admin}
            testId="catalog-admin-toggle"
          >
            {t(admin ? "catalog.admin.hide" : "catalog.admin.show")}
          </Button>
          {admin && <CatalogAdmin source={source} nameOf={nameOf} />}
        </section>
      )}
      <AttributionStrip
        ids={attributionStrip(providers).map((p) => p.id)}
        providers={providers}
      />
      <p className="cv-muted cv-catalog-attribution">
        {t("catalog.attribution.footer")}
      </p>
    </div>
  );
}

function Results({
  hits,
  view,
  onOpen,
}: {
  hits: Hit[];
  view: "table" | "cards";
  onOpen(hit: Hit): void;
}) {
  const { t } = useI18n();
  const conflict = (hit: Hit) =>
    hit.openConflicts > 0 && (
      <span
        className="cv-chip cv-chip-amber"
        title={t("catalog.conflicts.open", { n: hit.openConflicts })}
      >
        {t("catalog.chip.conflict")}
      </span>
    );
  if (view === "cards")
    return (
      <ul className="cv-catalog-cards" data-testid="catalog-cards">
        {hits.map((hit) => (
          <li key={hit.id}>
            <button
              type="button"
              className="gu-glass cv-catalog-card"
              data-testid="catalog-hit"
              onClick={() => onOpen(hit)}
            >
              <strong>{hit.name}</strong> {conflict(hit)}
              <span className="cv-muted">
                {[t(`catalog.kind.${hit.kind}`), hit.manufacturer]
                  .filter(Boolean)
                  .join(" · ")}
              </span>
              <span>{summaryLine(hit.kind, hit.summary)}</span>
            </button>
          </li>
        ))}
      </ul>
    );
  return (
    <div className="cv-catalog-scroll">
      <table
        className="cv-catalog-table cv-catalog-hits"
        data-testid="catalog-hits"
      >
        <thead>
          <tr>
            <th scope="col">{t("catalog.col.name")}</th>
            <th scope="col">{t("catalog.col.kind")}</th>
            <th scope="col">{t("catalog.col.manufacturer")}</th>
            <th scope="col">{t("catalog.col.summary")}</th>
          </tr>
        </thead>
        <tbody>
          {hits.map((hit) => (
            <tr key={hit.id}>
              <td>
                <button
                  type="button"
                  className="cv-link-button"
                  data-testid="catalog-hit"
                  onClick={() => onOpen(hit)}
                >
                  {hit.name}
                </button>{" "}
                {conflict(hit)}
              </td>
              <td>{t(`catalog.kind.${hit.kind}`)}</td>
              <td>{hit.manufacturer}</td>
              <td>{summaryLine(hit.kind, hit.summary)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
