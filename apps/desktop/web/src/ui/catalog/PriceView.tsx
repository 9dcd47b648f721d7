import { useEffect, useState } from "react";
import type { Provider } from "../../base/catalog/model";
import type { CatalogRequests } from "../../base/catalog/requests";
import {
  type PriceRow,
  ageHours,
  ageLabel,
  bestBuy,
  bestSell,
  rowSources,
} from "../../base/catalog/prices";
import { useI18n, useServices } from "../context";
import { Muted } from "../kit/basics";
import { AttributionStrip } from "./Attribution";

type State =
  | { kind: "loading" }
  | { kind: "failed" }
  | { kind: "ready"; rows: PriceRow[]; patch: string };

/** Market prices of one entity, as a table or as the best offers. */
export function PriceView({
  api,
  entityId,
  providers,
  compact = false,
  version,
}: {
  api: CatalogRequests;
  entityId: string;
  providers: readonly Provider[];
  compact?: boolean;
  version: number;
}) {
  const { t, fmt } = useI18n();
  const { env } = useServices();
  const [state, setState] = useState<State>({ kind: "loading" });

  useEffect(() => {
    let live = true;
    setState({ kind: "loading" });
    api.prices(entityId).then(
      (a) => live && setState({ kind: "ready", ...a }),
      () => live && setState({ kind: "failed" }),
    );
    return () => {
      live = false;
    };
  }, [api, entityId, version]);

  if (state.kind === "loading")
    return <Muted>{t("catalog.prices.loading")}</Muted>;
  if (state.kind === "failed")
    return <p className="cv-text-warning">{t("catalog.prices.unavailable")}</p>;
  if (state.rows.length === 0) return <Muted>{t("catalog.prices.none")}</Muted>;

  const now = env.clock.now();
  const money = (n: number) => fmt.number(n, { maximumFractionDigits: 2 });
  const age = (row: PriceRow) => {
    const a = ageLabel(ageHours(row.observedAt, now));
    return (
      <span
        className={a.stale ? "cv-text-warning" : undefined}
        title={`${row.observedAt} · ${row.patch}`}
        data-stale={a.stale || undefined}
      >
        {t(a.key, a.values)}
      </span>
    );
  };
  const place = (r: PriceRow) =>
    r.locationName ? `${r.terminalName} · ${r.locationName}` : r.terminalName;
  const note = (
    <Muted>{t("catalog.prices.marketNote", { patch: state.patch })}</Muted>
  );
  const sources = (
    <AttributionStrip ids={rowSources(state.rows)} providers={providers} />
  );

  if (compact) {
    const offers: [string, PriceRow | null][] = [
      ["catalog.prices.bestBuy", bestBuy(state.rows)],
      ["catalog.prices.bestSell", bestSell(state.rows)],
    ];
    return (
      <div
        className="cv-catalog-prices-compact"
        data-testid="catalog-prices-compact"
      >
        {offers.map(([key, row]) =>
          row ? (
            <p key={key} data-testid={key}>
              <strong>{t(key)}</strong>{" "}
              <span className="cv-number">{money(row.price)}</span> {row.unit} ·{" "}
              {place(row)} · {age(row)}
            </p>
          ) : null,
        )}
        {note}
        {sources}
      </div>
    );
  }
  return (
    <div className="cv-catalog-prices" data-testid="catalog-prices">
      <h4>{t("catalog.prices.title")}</h4>
      {note}
      <table className="cv-catalog-table">
        <thead>
          <tr>
            <th>{t("catalog.prices.terminal")}</th>
            <th>{t("catalog.prices.kind")}</th>
            <th>{t("catalog.prices.price")}</th>
            <th>{t("catalog.prices.quantity")}</th>
            <th>{t("catalog.prices.observed")}</th>
          </tr>
        </thead>
        <tbody>
          {state.rows.map((r) => (
            <tr key={r.id}>
              <td>{place(r)}</td>
              <td>
                <span className="cv-chip">
                  {t(`catalog.prices.kind.${r.kind}`)}
                </span>
              </td>
              <td className="cv-number">
                {money(r.price)} {r.unit}
              </td>
              <td className="cv-number">
                {r.quantity === null ? "—" : `${money(r.quantity)} SCU`}
              </td>
              <td>{age(r)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {sources}
    </div>
  );
}
