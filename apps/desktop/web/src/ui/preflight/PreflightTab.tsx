import { useEffect, useState } from "react";
import type { PreflightClient } from "../../base/preflight/client";
import {
  type PreflightResult,
  type PreflightRun,
  skippedChecks,
  sortFindings,
} from "../../base/preflight/model";
import { opsErrorSentence } from "../../base/ops/rules";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { FindingList, FindingRow } from "./Findings";
import { Matcher } from "./Matcher";
import { Requirements } from "./Requirements";
import { Runs } from "./Runs";
import { type PreflightContext, VerdictBadge } from "./shared";
import { WhatIf } from "./WhatIf";

/** The readiness tab of an operation: verdict, findings, overrides, requirements, what-if, crew and stored runs. */
export function PreflightTab({
  preflight,
  ctx,
}: {
  preflight: PreflightClient;
  ctx: PreflightContext;
}) {
  const { t, fmt } = useI18n();
  const opId = ctx.op.id;
  const [runs, setRuns] = useState<PreflightRun[] | null>(null);
  const [viewed, setViewed] = useState<PreflightResult | null>(null);
  const [whatIf, setWhatIf] = useState<PreflightResult | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // Opening, coming online or choosing another operation evaluates afresh.
  useEffect(() => {
    setRuns(null);
    setViewed(null);
    setWhatIf(null);
    setError(null);
    if (ctx.online) void preflight.evaluate(opId);
  }, [opId, ctx.online, preflight]);

  if (!ctx.online) return <Muted>{t("common.offline")}</Muted>;

  const run = <T,>(call: () => Promise<T>, then?: (v: T) => void) => {
    setBusy(true);
    setError(null);
    const p = call();
    p.then(then, (e: unknown) => setError(opsErrorSentence(e, t))).finally(() =>
      setBusy(false),
    );
    return p;
  };
  const loadRuns = () => run(() => preflight.runs(opId), setRuns);

  const result = preflight.result(opId);
  const cached = preflight.has(opId);
  const loading = preflight.loading.has(opId);
  const skipped = skippedChecks(result);
  const anyBusy = busy || ctx.pageBusy;

  return (
    <div className="cv-pfl" data-testid="pfl-tab">
      <section
        className="cv-dock-card"
        data-testid="pfl-summary"
        data-preflight-verdict={result.verdict}
      >
        <div className="cv-pfl-finding-head">
          <VerdictBadge verdict={result.verdict} />
          <span data-testid="pfl-counts">
            {t("pfl.counts", {
              blockers: result.blockers,
              warnings: result.warnings,
              suggestions: result.suggestions,
              overridden: result.overridden,
            })}
          </span>
          <span className="cv-muted">
            {loading
              ? t("common.loading")
              : result.computedAt
                ? t("pfl.computedAt", { at: fmt.dateTime(result.computedAt) })
                : ""}
          </span>
          <Button
            label={t("dock.refresh")}
            title={t("dock.refresh")}
            disabled={loading}
            onClick={() => void preflight.evaluate(opId)}
            testId="pfl-refresh"
          >
            ↻
          </Button>
          {ctx.manage && (
            <Button
              title={t("pfl.snapshot.hint")}
              disabled={anyBusy}
              onClick={() =>
                void run(
                  () => preflight.snapshot(opId),
                  () => void loadRuns().catch(() => {}),
                ).catch(() => {})
              }
              testId="pfl-snapshot"
            >
              {t("pfl.snapshot")}
            </Button>
          )}
        </div>
        {skipped.length > 0 && (
          <p className="cv-text-warning">
            {t("pfl.skipped", {
              checks: skipped.map((c) => t(`pfl.check.${c}`)).join(", "),
            })}
          </p>
        )}
        {result.sources.length > 0 && (
          <p className="cv-muted">
            {t("pfl.sources", {
              sources: result.sources
                .map(
                  (s) =>
                    `${t(`dock.domain.${s.domain}`)}: ${t(`pfl.source.${s.state}`)}`,
                )
                .join(" · "),
            })}
          </p>
        )}
        <ErrorText testId="pfl-error">
          {error ?? preflight.errors.get(opId) ?? null}
        </ErrorText>
      </section>

      {cached && (
        <section
          className="cv-dock-card"
          aria-labelledby="pfl-findings-h"
          data-testid="pfl-findings"
        >
          <h3 id="pfl-findings-h">{t("pfl.findings")}</h3>
          <FindingList findings={sortFindings(result.findings)}>
            {(f) => (
              <FindingRow
                key={f.id}
                f={f}
                manage={ctx.manage}
                busy={anyBusy}
                nameOf={ctx.nameOf}
                onOverride={(reason) =>
                  run(() => preflight.setOverride(opId, f.id, reason))
                }
                onRevoke={() =>
                  void run(() => preflight.revokeOverride(opId, f.id)).catch(
                    () => {},
                  )
                }
              />
            )}
          </FindingList>
        </section>
      )}

      <Requirements
        ctx={ctx}
        requirements={result.requirements}
        busy={anyBusy}
        onSet={(r) => run(() => preflight.setRequirement(opId, r))}
        onRemove={(id) =>
          void run(() => preflight.removeRequirement(opId, id)).catch(() => {})
        }
      />

      {/* A plan or a suggestion belongs to the operation it was made for. */}
      <WhatIf
        key={`whatif:${opId}`}
        ctx={ctx}
        current={result}
        busy={anyBusy}
        result={whatIf}
        onClear={() => setWhatIf(null)}
        onEvaluate={(plan) =>
          void run(() => preflight.whatIf(opId, plan), setWhatIf).catch(
            () => {},
          )
        }
      />

      {ctx.manage && (
        <Matcher
          key={`matcher:${opId}`}
          ctx={ctx}
          busy={anyBusy}
          match={(q) => preflight.match(q)}
          feedback={(accepted) => preflight.feedback(accepted)}
        />
      )}

      <Runs
        runs={runs}
        viewed={viewed}
        nameOf={ctx.nameOf}
        onLoad={() => void loadRuns().catch(() => {})}
        onView={(version) =>
          void run(() => preflight.run(opId, version), setViewed).catch(
            () => {},
          )
        }
      />
    </div>
  );
}
