import { useEffect, useState } from "react";
import { fieldText } from "../../base/catalog/compare";
import {
  type Entity,
  FRESHNESS_AMBER_DAYS,
  type Provider,
  entitySources,
  freshnessDays,
  providerTitle,
} from "../../base/catalog/model";
import type { CatalogRequests } from "../../base/catalog/requests";
import { errorText } from "../../base/server/errors";
import { useI18n, useServices } from "../context";
import { Button, Chip, ErrorText } from "../kit/basics";
import { AttributionStrip } from "./Attribution";
import { PriceView } from "./PriceView";

const WITH_RELATIONSHIPS = new Set(["terminal", "shop", "location"]);
const WITH_PRICES = new Set(["commodity", "item"]);

/** The provider of a field's current value: the newest provenance entry for it. */
const fieldProvider = (entity: Entity, field: string): string =>
  [...entity.provenance].reverse().find((p) => p.field === field)?.providerId ??
  "";

/** An override's text back to a value: JSON when it reads as JSON, else the text. */
function parseOverride(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export function EntityView({
  api,
  entity,
  providers,
  patchCode,
  canManage,
  version,
  onCompare,
  onClose,
  onReplace,
}: {
  api: CatalogRequests;
  entity: Entity;
  providers: readonly Provider[];
  patchCode: string;
  canManage: boolean;
  version: number;
  onCompare(): void;
  onClose(): void;
  onReplace(entity: Entity): void;
}) {
  const { t } = useI18n();
  const { env } = useServices();
  const [relationships, setRelationships] = useState<Record<string, unknown>[]>(
    [],
  );
  const [editing, setEditing] = useState<{
    field: string;
    value: string;
  } | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!WITH_RELATIONSHIPS.has(entity.kind)) return setRelationships([]);
    let live = true;
    api.relationships(entity.id).then(
      (r) => live && setRelationships(r),
      () => live && setRelationships([]),
    );
    return () => {
      live = false;
    };
  }, [api, entity.id, entity.kind, version]);

  const sources = entitySources(entity);
  const fresh = freshnessDays(entity, env.clock.now());
  const overrides = entity.provenance.filter(
    (p) => p.providerId === "override",
  ).length;
  const fields = Object.keys(entity.fields).sort();

  const saveOverride = async (field: string, value: unknown) => {
    setBusy(true);
    setError(null);
    try {
      onReplace(
        await api.setOverride(
          entity.id,
          entity.patch || patchCode,
          field,
          value,
        ),
      );
      setEditing(null);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <article
      className="gu-glass cv-catalog-entity"
      data-testid="catalog-entity"
    >
      <header className="cv-catalog-entity-head">
        <h3>{entity.name}</h3>
        <Chip>{t(`catalog.kind.${entity.kind}`)}</Chip>
        <Button onClick={onCompare} testId="catalog-compare-add">
          {t("catalog.compare.add")}
        </Button>
        <Button variant="ghost" onClick={onClose} testId="catalog-entity-close">
          {t("common.close")}
        </Button>
      </header>
      <p className="cv-catalog-entity-meta">
        {entity.manufacturer && <span>{entity.manufacturer}</span>}
        {entity.className && (
          <span title={t("catalog.className")} className="cv-muted">
            {entity.className}
          </span>
        )}
        <span>
          {t("catalog.entity.patch", { code: entity.patch || patchCode })}
        </span>
        {sources.length === 0 && (
          <span>{t("catalog.entity.providers", { list: "—" })}</span>
        )}
        {fresh && (
          <span
            className={
              fresh.days === null || fresh.days > FRESHNESS_AMBER_DAYS
                ? "cv-chip cv-chip-amber"
                : "cv-chip"
            }
            data-testid="catalog-freshness"
          >
            {fresh.days === null
              ? t("catalog.entity.observed", { at: fresh.at })
              : t("catalog.entity.freshness", { days: fresh.days })}
          </span>
        )}
        {overrides > 0 && (
          <span className="cv-chip">
            {t("catalog.entity.overrides", { n: overrides })}
          </span>
        )}
        {entity.openConflicts > 0 && (
          <span
            className="cv-chip cv-chip-amber"
            title={t("catalog.conflicts.open", { n: entity.openConflicts })}
          >
            {t("catalog.chip.conflict")}
          </span>
        )}
        {entity.cigText && (
          <span className="cv-chip" title={t("catalog.entity.cigText.title")}>
            {t("catalog.entity.cigText")}
          </span>
        )}
      </p>
      <AttributionStrip ids={sources} providers={providers} />
      <ErrorText>{error}</ErrorText>
      <h4>{t("catalog.entity.fields")}</h4>
      <table className="cv-catalog-table" data-testid="catalog-fields">
        <tbody>
          {fields.map((field) => {
            const from = fieldProvider(entity, field);
            return (
              <tr key={field}>
                <th scope="row">{field}</th>
                <td>{fieldText(entity.fields[field])}</td>
                <td
                  className={
                    from === "override" ? "cv-catalog-override" : "cv-muted"
                  }
                  title={from ? providerTitle(providers, from) : undefined}
                >
                  {from}
                </td>
                {canManage && (
                  <td>
                    <Button
                      variant="ghost"
                      disabled={busy}
                      onClick={() =>
                        setEditing({
                          field,
                          value: JSON.stringify(entity.fields[field]) ?? "",
                        })
                      }
                    >
                      {t("catalog.override.edit")}
                    </Button>
                  </td>
                )}
              </tr>
            );
          })}
        </tbody>
      </table>
      {editing && (
        <form
          className="cv-catalog-override-form"
          onSubmit={(e) => {
            e.preventDefault();
            void saveOverride(editing.field, parseOverride(editing.value));
          }}
        >
          <label>
            <span className="cv-field-label">
              {t("catalog.override.field")}
            </span>
            <input className="gu-input" value={editing.field} readOnly />
          </label>
          <label>
            <span className="cv-field-label">
              {t("catalog.override.value")}
            </span>
            <input
              className="gu-input"
              value={editing.value}
              onChange={(e) =>
                setEditing({ ...editing, value: e.target.value })
              }
            />
          </label>
          <Button type="submit" variant="primary" disabled={busy}>
            {t("catalog.override.save")}
          </Button>
          <Button
            disabled={busy}
            onClick={() => void saveOverride(editing.field, null)}
          >
            {t("catalog.override.clear")}
          </Button>
          <Button variant="ghost" onClick={() => setEditing(null)}>
            {t("common.cancel")}
          </Button>
        </form>
      )}
      {entity.aliases.length > 0 && (
        <p>
          <strong>{t("catalog.entity.aliases")}: </strong>
          {entity.aliases
            .map((a) => `${a.providerId}/${a.keyKind}=${a.key}`)
            .join(" · ")}
        </p>
      )}
      {relationships.length > 0 && (
        <ul className="cv-catalog-relationships">
          {relationships.map((r, i) => (
            <li key={i}>
              {t(`catalog.rel.${String(r.kind)}.${String(r.direction)}`)}:{" "}
              {String(r.name ?? "")}
            </li>
          ))}
        </ul>
      )}
      {WITH_PRICES.has(entity.kind) && (
        <PriceView
          api={api}
          entityId={entity.id}
          providers={providers}
          version={version}
        />
      )}
    </article>
  );
}
