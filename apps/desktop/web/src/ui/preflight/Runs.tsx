import type { PreflightResult, PreflightRun } from "../../base/preflight/model";
import { sortFindings } from "../../base/preflight/model";
import { useI18n } from "../context";
import { Button, Muted } from "../kit/basics";
import { FindingList, FindingRow } from "./Findings";
import { VerdictBadge } from "./shared";

/** The stored, immutable evaluations and one opened in full. */
export function Runs({
  runs,
  viewed,
  onLoad,
  onView,
  nameOf,
}: {
  runs: PreflightRun[] | null;
  viewed: PreflightResult | null;
  onLoad(): void;
  onView(version: number): void;
  nameOf(accountId: string): string;
}) {
  const { t, fmt } = useI18n();
  return (
    <section
      className="cv-dock-card"
      data-testid="pfl-runs"
      aria-labelledby="pfl-runs-h"
    >
      <div className="cv-dock-head">
        <h3 id="pfl-runs-h">{t("pfl.runs")}</h3>
        <Button onClick={onLoad} testId="pfl-runs-load">
          {t(runs === null ? "pfl.runs.load" : "dock.refresh")}
        </Button>
      </div>
      {runs !== null &&
        (runs.length === 0 ? (
          <Muted>{t("pfl.runs.none")}</Muted>
        ) : (
          <ul>
            {runs.map((r) => (
              <li key={r.version} className="cv-pfl-row" data-testid="pfl-run">
                <VerdictBadge verdict={r.verdict} />
                <span>
                  {t("pfl.run.label", {
                    version: r.version,
                    trigger: t(`pfl.trigger.${r.trigger}`),
                    by: r.by ? nameOf(r.by) : t("pfl.run.system"),
                  })}
                </span>
                <span className="cv-muted">
                  {r.computedAt ? fmt.dateTime(r.computedAt) : ""} ·{" "}
                  {t("pfl.counts.short", {
                    blockers: r.blockers,
                    warnings: r.warnings,
                  })}
                </span>
                <Button variant="ghost" onClick={() => onView(r.version)}>
                  {t("pfl.runs.view")}
                </Button>
              </li>
            ))}
          </ul>
        ))}
      {viewed && (
        <div className="cv-pfl-result" data-testid="pfl-run-viewed">
          <p>
            <strong>
              {t("pfl.runs.viewing", { version: viewed.version })}
            </strong>{" "}
            <span className="cv-muted">{t("pfl.runs.immutable")}</span>
          </p>
          <FindingList findings={sortFindings(viewed.findings)}>
            {(f) => (
              <FindingRow
                key={f.id}
                f={f}
                manage={false}
                busy={false}
                nameOf={nameOf}
                struck
              />
            )}
          </FindingList>
        </div>
      )}
    </section>
  );
}
