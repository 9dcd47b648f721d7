import { useState } from "react";
import { useEffectOn } from "../kit/effectOn";
import {
  type Label,
  type Rights,
  defaultPeriod,
  formatMetric,
  metricsOf,
  minCohortOf,
  periodParams,
  retentionOf,
  toLabel,
} from "../../base/analytics/model";
import type { AnalyticsClient } from "../../base/server/clients";
import { isList, isObject } from "../../base/server/domain";
import { useI18n } from "../context";
import { AlertDialog } from "../kit/AlertDialog";
import { Button, ErrorText, Muted } from "../kit/basics";
import { DateInput } from "../kit/DateField";
import { ToneChip, useRedraw, useRunner } from "../org/common";

type Obj = Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" ? v : 0);
const objects = (v: unknown): Obj[] =>
  isList(v) ? (v.filter(isObject) as Obj[]) : [];

export interface AnalyticsPageProps {
  client: AnalyticsClient;
  subscribe(listener: () => void): () => void;
  online: boolean;
  rights: Rights;
  now(): number;
  nameOf(accountId: string): string;
}

export function AnalyticsPage(props: AnalyticsPageProps) {
  const { client, online, rights } = props;
  const { t, fmt } = useI18n();
  useRedraw(props.subscribe);
  const runner = useRunner();
  const [period, setPeriod] = useState(() => defaultPeriod(props.now()));
  const [report, setReport] = useState<Obj | null>(null);
  const [trend, setTrend] = useState<Obj | null>(null);
  const [adoption, setAdoption] = useState<Obj[] | null>(null);
  const [purging, setPurging] = useState(false);
  const [cohortText, setCohortText] = useState<string | null>(null);
  const [retentionText, setRetentionText] = useState<string | null>(null);

  const label = (l: Label | null) => (l ? t(l.key, l.args as never) : "");
  const compute = () =>
    void runner.run(
      "report",
      () => client.call("analytics.report", periodParams(period)),
      (r) => setReport(isObject(r) ? r : null),
    );
  const loadTrend = () =>
    void runner.run(
      "trend",
      () => client.call("analytics.trend", { limit: 24 }),
      (r) => setTrend(isObject(r) ? r : null),
    );

  useEffectOn([online, rights.view], () => {
    if (!online || !rights.view) return;
    client.call("analytics.policy.get", null).then(
      (p) => client.keepPolicy(p),
      () => {},
    );
    compute();
  });

  if (!online) return <Muted>{t("common.offline")}</Muted>;
  if (!rights.view)
    return (
      <p className="cv-muted" data-testid="anl-forbidden">
        {t("anl.forbidden")}
      </p>
    );

  const policy = isObject(client.policy) ? client.policy : null;
  const setPolicy = (change: Obj) =>
    void runner.run(
      "policy",
      () => client.call("analytics.policy.set", { ...policy, ...change }),
      (p) => client.keepPolicy(p),
    );
  const busy = runner.busy !== null;
  const metrics = metricsOf(report?.metrics);
  const reportPolicy = isObject(report?.policy) ? report!.policy : {};
  const minCohort = num(reportPolicy.minCohort);
  const points = objects(trend?.points);
  const trendKeys = metricsOf(points[0]?.metrics).map((m) => m.key);
  const shortDate = (s: string) =>
    s ? fmt.dateTime(s, { dateStyle: "short", timeZone: "UTC" }) : "—";
  const mediumDate = (s: string) =>
    s
      ? fmt.dateTime(`${s}T00:00:00Z`, { dateStyle: "medium", timeZone: "UTC" })
      : "—";

  return (
    <div className="cv-org-page" data-testid="anl-page">
      <div className="cv-section-header">
        <h2>{t("anl.title")}</h2>
        {policy && <ToneChip tone="cyan">{t("anl.selfHosted")}</ToneChip>}
      </div>
      <Muted>{t("anl.privacy")}</Muted>
      <div className="cv-org-row cv-org-period">
        <label className="cv-field">
          <span className="cv-field-label">{t("anl.from")}</span>
          <DateInput
            value={period.from}
            onChange={(v) => setPeriod({ ...period, from: v })}
            data-testid="anl-from"
          />
        </label>
        <label className="cv-field">
          <span className="cv-field-label">{t("anl.to")}</span>
          <DateInput
            value={period.to}
            onChange={(v) => setPeriod({ ...period, to: v })}
            data-testid="anl-to"
          />
        </label>
        <Button
          variant="primary"
          disabled={busy}
          testId="anl-load"
          onClick={compute}
        >
          {t("anl.load")}
        </Button>
        {rights.manage && (
          <Button
            disabled={busy}
            title={t("anl.snapshot.hint")}
            testId="anl-snapshot"
            onClick={() =>
              void runner.run(
                "snapshot",
                () => client.call("analytics.snapshot", periodParams(period)),
                loadTrend,
              )
            }
          >
            {t("anl.snapshot")}
          </Button>
        )}
      </div>
      <ErrorText testId="anl-error">{runner.error}</ErrorText>

      {report && (
        <section className="cv-org-box" data-testid="anl-report">
          <div className="cv-org-cardhead">
            <h3>
              {t("anl.report", {
                from: mediumDate(period.from),
                to: mediumDate(period.to),
              })}
            </h3>
            <span className="cv-muted">
              {label(toLabel(report.sourceNote))}
              {str(report.computedAt) &&
                ` · ${t("anl.computedAt", { at: fmt.dateTime(str(report.computedAt)) })}`}
            </span>
          </div>
          <p data-testid="anl-summary">
            {t("anl.summary", {
              operations: num(report.operations),
              members: num(report.membersInvolved),
              cohort: minCohort,
            })}
          </p>
          <div className="cv-org-tiles">
            {metrics.map((m) => (
              <div
                key={m.key}
                className="cv-org-tile"
                data-testid="anl-metric"
                data-key={m.key}
              >
                <div className="cv-muted">{t(`anl.metric.${m.key}`)}</div>
                <div
                  className="cv-org-tile-value"
                  data-null={m.value === null}
                  data-testid="anl-value"
                >
                  {formatMetric(m.value, m.unit)}
                </div>
                <div
                  className={
                    m.reason === "cohortTooSmall" ? "cv-org-amber" : "cv-muted"
                  }
                >
                  {m.reason
                    ? t(`anl.reason.${m.reason}`, {
                        cohort: m.cohort,
                        min: minCohort,
                      })
                    : t("anl.sample", { n: m.n, cohort: m.cohort })}
                </div>
                {m.definition && (
                  <p className="cv-muted" title={t("anl.definition")}>
                    {label(m.definition)}
                  </p>
                )}
              </div>
            ))}
          </div>
        </section>
      )}

      <section className="cv-org-box" data-testid="anl-policy">
        <h3>{t("anl.policy")}</h3>
        <div className="cv-org-row">
          <label className="cv-field">
            <span className="cv-field-label">{t("anl.policy.minCohort")}</span>
            <input
              className="gu-input"
              type="number"
              min={1}
              max={1000}
              disabled={!rights.manage || busy}
              value={cohortText ?? String(num(policy?.minCohort) || "")}
              onChange={(e) => setCohortText(e.target.value)}
              onBlur={() => {
                if (cohortText === null) return;
                setCohortText(null);
                setPolicy({ minCohort: minCohortOf(cohortText) });
              }}
              data-testid="anl-min-cohort"
            />
            <span className="cv-muted cv-field-hint">
              {t("anl.policy.minCohort.hint")}
            </span>
          </label>
          <label className="cv-field">
            <span className="cv-field-label">{t("anl.policy.retention")}</span>
            <input
              className="gu-input"
              type="number"
              min={0}
              max={3650}
              disabled={!rights.manage || busy}
              value={retentionText ?? String(num(policy?.retentionDays))}
              onChange={(e) => setRetentionText(e.target.value)}
              onBlur={() => {
                if (retentionText === null) return;
                setRetentionText(null);
                setPolicy({ retentionDays: retentionOf(retentionText) });
              }}
              data-testid="anl-retention"
            />
            <span className="cv-muted cv-field-hint">
              {t("anl.policy.retention.hint")}
            </span>
          </label>
        </div>
        <label className="cv-org-check">
          <input
            type="checkbox"
            disabled={!rights.manage || busy}
            checked={policy?.telemetryEnabled === true}
            onChange={(e) => setPolicy({ telemetryEnabled: e.target.checked })}
            data-testid="anl-telemetry"
          />
          {t("anl.policy.telemetry")}
        </label>
        <Muted>{t("anl.policy.telemetry.hint")}</Muted>
        <p className="cv-muted" data-testid="anl-policy-meta">
          {num(policy?.revision) > 0
            ? t("anl.policy.meta", {
                by: props.nameOf(str(policy?.updatedBy)),
                at: str(policy?.updatedAt)
                  ? fmt.dateTime(str(policy?.updatedAt))
                  : "—",
                rev: num(policy?.revision),
              })
            : t("anl.policy.default")}
          {!rights.manage && ` · ${t("anl.policy.readOnly")}`}
        </p>
      </section>

      <section className="cv-org-box" data-testid="anl-trend">
        <div className="cv-section-header">
          <h3>{t("anl.trend")}</h3>
          <Button variant="ghost" disabled={busy} onClick={loadTrend}>
            {t(trend ? "dock.refresh" : "anl.trend.load")}
          </Button>
        </div>
        {trend && (
          <>
            <Muted>{label(toLabel(trend.note)) || t("anl.trend.note")}</Muted>
            {points.length === 0 ? (
              <Muted>{t("anl.trend.none")}</Muted>
            ) : (
              <div className="cv-org-table-wrap">
                <table className="cv-org-table">
                  <thead>
                    <tr>
                      <th>{t("anl.trend.period")}</th>
                      {trendKeys.map((k) => (
                        <th key={k}>{t(`anl.metric.${k}`)}</th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {points.map((p) => {
                      const ms = metricsOf(p.metrics);
                      return (
                        <tr key={str(p.snapshotId)}>
                          <td>
                            {shortDate(str(p.from))} – {shortDate(str(p.to))}{" "}
                            <span className="cv-muted">
                              #{str(p.snapshotId)}
                            </span>
                          </td>
                          {trendKeys.map((k) => {
                            const m = ms.find((x) => x.key === k);
                            return (
                              <td
                                key={k}
                                title={
                                  m?.reason
                                    ? t(`anl.reason.${m.reason}`, {
                                        cohort: m.cohort,
                                        min: minCohort,
                                      })
                                    : undefined
                                }
                              >
                                {formatMetric(m?.value ?? null, m?.unit ?? "")}
                              </td>
                            );
                          })}
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              </div>
            )}
          </>
        )}
      </section>

      {rights.manage && (
        <section className="cv-org-box" data-testid="anl-adoption">
          <div className="cv-section-header">
            <h3>{t("anl.adoption")}</h3>
            <div className="cv-org-actions">
              <Button
                variant="ghost"
                disabled={busy}
                onClick={() =>
                  void runner.run(
                    "adoption",
                    () => client.call("analytics.adoption", { days: 30 }),
                    (rows) => setAdoption(objects(rows)),
                  )
                }
              >
                {t(adoption ? "dock.refresh" : "anl.adoption.load")}
              </Button>
              <Button
                variant="danger"
                disabled={busy}
                testId="anl-purge"
                onClick={() => setPurging(true)}
              >
                {t("anl.purge")}
              </Button>
            </div>
          </div>
          <Muted>
            {t(
              policy?.telemetryEnabled === true
                ? "anl.adoption.on"
                : "anl.adoption.off",
            )}
          </Muted>
          {adoption && adoption.length === 0 && (
            <Muted>{t("anl.adoption.none")}</Muted>
          )}
          {adoption && adoption.length > 0 && (
            <div className="cv-org-table-wrap">
              <table className="cv-org-table">
                <thead>
                  <tr>
                    <th>{t("anl.adoption.day")}</th>
                    <th>{t("anl.adoption.family")}</th>
                    <th>{t("anl.adoption.calls")}</th>
                    <th>{t("anl.adoption.errors")}</th>
                  </tr>
                </thead>
                <tbody>
                  {adoption.map((r, i) => (
                    <tr key={i}>
                      <td>{str(r.day)}</td>
                      <td>{str(r.family)}</td>
                      <td>{num(r.calls)}</td>
                      <td className={num(r.errors) > 0 ? "cv-org-amber" : ""}>
                        {num(r.errors)}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
        </section>
      )}
      {purging && (
        <AlertDialog
          title={t("anl.purge.confirm")}
          cancelLabel={t("common.cancel")}
          onCancel={() => setPurging(false)}
          testId="anl-purge-confirm"
          actions={[
            {
              label: t("common.delete"),
              tone: "danger",
              disabled: busy,
              onClick: () =>
                void runner.run(
                  "purge",
                  () => client.call("analytics.purge", null),
                  () => {
                    setPurging(false);
                    setTrend(null);
                    setAdoption(null);
                  },
                ),
            },
          ]}
        />
      )}
    </div>
  );
}
