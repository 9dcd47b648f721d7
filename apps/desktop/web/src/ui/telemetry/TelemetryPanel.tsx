import { useEffect, useReducer } from "react";
import type { HubRegistry } from "../../base/telemetry/registry";
import { TELEMETRY_FIELDS } from "../../base/telemetry/types";
import { useI18n } from "../context";
import { Muted } from "../kit/basics";

const MANUAL_ONLY = {
  id: "manual",
  version: "1",
  game: "generic",
  health: "ok",
  capabilities: Object.fromEntries(TELEMETRY_FIELDS.map((f) => [f, true])),
};

/** What the telemetry hub of the selected operation takes in, for the settings page. */
export function TelemetryPanel({ registry }: { registry: HubRegistry }) {
  const { t, fmt } = useI18n();
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  const hub = registry.current();
  useEffect(() => registry.subscribe(refresh), [registry]);
  useEffect(() => (hub ? hub.subscribe(refresh) : undefined), [hub]);
  useEffect(() => {
    const timer = setInterval(refresh, 5000);
    return () => clearInterval(timer);
  }, []);
  const now = Date.now();
  const adapters = hub ? hub.listAdapters() : [MANUAL_ONLY];
  const installed = registry.installedAdapters().length > 0;
  const rejections = hub
    ? [...hub.recentRejections()].slice(-10).reverse()
    : [];

  return (
    <div className="cv-telemetry" data-testid="telemetry-panel">
      <h4>{t("game.adapters")}</h4>
      <ul>
        {adapters.map((a) => (
          <li key={a.id} data-testid="telemetry-adapter">
            <strong>{a.id}</strong> v{a.version} · {a.game} ·{" "}
            {t(`game.health.${a.health}`)}
            <span className="cv-muted">
              {" "}
              {TELEMETRY_FIELDS.filter((f) => a.capabilities[f]).join(", ")}
            </span>
          </li>
        ))}
      </ul>
      {!installed && <Muted>{t("game.noAdapters")}</Muted>}
      <h4>{t("game.fields")}</h4>
      {!hub ? (
        <Muted>{t("game.noOperation")}</Muted>
      ) : (
        <ul>
          {hub.snapshot(now).map((f) => (
            <li key={f.field} data-testid="telemetry-field">
              <strong>{f.field}</strong>{" "}
              <span
                className={`cv-ops-dot cv-ops-dot-${f.freshness}`}
                aria-hidden="true"
              />{" "}
              {t(`ops.roster.freshness.${f.freshness}`)} ·{" "}
              {f.provenance
                ? `${f.provenance.adapterId === "manual" ? t("ops.roster.source.player") : `${f.provenance.adapterId} v${f.provenance.adapterVersion}`} · ${fmt.relative(f.provenance.observedAt, now)} · #${f.provenance.seq}`
                : t(f.coveredByAdapter ? "game.awaiting" : "game.manualOnly")}
            </li>
          ))}
        </ul>
      )}
      <h4>{t("game.rejections")}</h4>
      {rejections.length === 0 ? (
        <Muted>{t("game.noRejections")}</Muted>
      ) : (
        <ul>
          {rejections.map((r, i) => (
            <li key={i}>
              {r.field} · {r.adapterId} #{r.seq} ·{" "}
              {t(`game.reject.${r.reason}`)}
            </li>
          ))}
        </ul>
      )}
      {hub && (
        <p className="cv-muted">
          {t("game.stats", {
            accepted: hub.stats.accepted,
            rejected: hub.stats.rejected,
            flushes: hub.stats.flushes,
          })}
        </p>
      )}
    </div>
  );
}
