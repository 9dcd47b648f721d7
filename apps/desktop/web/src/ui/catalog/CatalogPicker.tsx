import { useId, useState } from "react";
import {
  type Hit,
  attributionStrip,
  hasPromoted,
  patchLabel,
} from "../../base/catalog/model";
import { summaryLine } from "../../base/catalog/summary";
import { errorText } from "../../base/server/errors";
import { useI18n, useServices } from "../context";
import { Muted } from "../kit/basics";
import { AttributionStrip } from "./Attribution";
import { type CatalogSource, useCatalog, useDebounced } from "./useCatalog";

export const PICKER_DEBOUNCE_MS = 120;

/**
 * Searches the catalogue as the user types and hands the chosen entry to the
 * caller; other screens use it to link a record to a catalogue entity.
 */
export function CatalogPicker({
  source,
  kinds = [],
  limit = 12,
  label,
  onPick,
  testId = "catalog-picker",
}: {
  source: CatalogSource;
  kinds?: readonly string[];
  limit?: number;
  label?: string;
  onPick(hit: Hit): void;
  testId?: string;
}) {
  const { t } = useI18n();
  const { env } = useServices();
  const { api, version, loaded } = useCatalog(source);
  const [query, setQuery] = useState("");
  const [result, setResult] = useState<{ hits: Hit[]; total: number } | null>(
    null,
  );
  const [error, setError] = useState<string | null>(null);
  const inputId = useId();
  const listId = useId();
  const patches = api.patches;
  const promoted = hasPromoted(patches);
  const kindKey = kinds.join(",");

  useDebounced(
    env.clock,
    PICKER_DEBOUNCE_MS,
    () => {
      if (!loaded || !promoted) return;
      let live = true;
      api.search({ query, kinds, limit }).then(
        (answer) => {
          if (!live) return;
          setResult(answer);
          setError(null);
        },
        (e: unknown) => {
          if (live) setError(errorText(e));
        },
      );
      return () => {
        live = false;
      };
    },
    [query, kindKey, limit, version, loaded, promoted, api],
  );

  if (loaded && !promoted)
    return (
      <div className="cv-catalog-picker" data-testid={testId}>
        <Muted>{t("catalog.picker.empty")}</Muted>
      </div>
    );
  return (
    <div className="cv-catalog-picker" data-testid={testId}>
      <label htmlFor={inputId} className="cv-field-label">
        {label ?? t("catalog.picker.title")}
      </label>
      <input
        id={inputId}
        className="gu-input"
        type="search"
        value={query}
        placeholder={t("catalog.picker.placeholder")}
        aria-controls={listId}
        data-testid={`${testId}-query`}
        onChange={(e) => setQuery(e.target.value)}
      />
      {error ? (
        <p role="alert" className="cv-error">
          {error}
        </p>
      ) : result ? (
        <p className="cv-muted" aria-live="polite">
          {t("catalog.picker.total", {
            n: result.total,
            patch: patchLabel(patches, source.client.selectedPatch),
          })}
        </p>
      ) : null}
      <ul
        id={listId}
        className="cv-catalog-picker-list"
        aria-label={t("catalog.picker.results")}
      >
        {(result?.hits ?? []).map((hit) => (
          <li key={hit.id}>
            <button
              type="button"
              className="cv-catalog-picker-hit"
              data-testid={`${testId}-hit`}
              onClick={() => onPick(hit)}
            >
              <span className="cv-catalog-picker-name">
                {hit.manufacturer
                  ? `${hit.name} · ${hit.manufacturer}`
                  : hit.name}
              </span>
              <span className="cv-muted">
                {[
                  t(`catalog.kind.${hit.kind}`),
                  summaryLine(hit.kind, hit.summary),
                ]
                  .filter(Boolean)
                  .join(" · ")}
              </span>
              {hit.openConflicts > 0 && (
                <span
                  className="cv-chip cv-chip-amber"
                  title={t("catalog.conflicts.open", { n: hit.openConflicts })}
                >
                  {t("catalog.chip.conflict")}
                </span>
              )}
            </button>
          </li>
        ))}
      </ul>
      <AttributionStrip
        ids={attributionStrip(api.providers).map((p) => p.id)}
        providers={api.providers}
      />
    </div>
  );
}
