import { useState } from "react";
import type { PreflightFinding } from "../../base/preflight/model";
import { useI18n } from "../context";
import { Button, Muted } from "../kit/basics";
import { findingLabel } from "./shared";

export const OVERRIDE_REASON_MAX = 400;

/** One finding with its badges, references and, for managers, its override. */
export function FindingRow({
  f,
  manage,
  busy,
  nameOf,
  struck = false,
  onOverride,
  onRevoke,
}: {
  f: PreflightFinding;
  manage: boolean;
  busy: boolean;
  nameOf(accountId: string): string;
  struck?: boolean;
  onOverride?(reason: string): Promise<unknown>;
  onRevoke?(): void;
}) {
  const { t, fmt } = useI18n();
  const [reason, setReason] = useState<string | null>(null);
  const refs = f.refs.filter(
    (r) => r.kind !== "operation" && (r.label || r.id),
  );
  const o = f.overrideRecord;
  return (
    <li
      className="cv-pfl-finding"
      data-testid="pfl-finding"
      data-finding={f.id}
      data-severity={f.severity}
      data-overridden={o !== null}
    >
      <div className="cv-pfl-finding-head">
        <strong className={struck && o ? "cv-pfl-struck" : undefined}>
          {findingLabel(f, t)}
        </strong>
        <span className="cv-chip" data-severity={f.severity}>
          {t(`pfl.severity.${f.severity}`)}
        </span>
        <span
          className="cv-chip cv-muted"
          title={t(`pfl.provenance.${f.provenance}.hint`)}
        >
          {t(`pfl.provenance.${f.provenance}`)}
        </span>
      </div>
      {f.hint.key && <p className="cv-muted">{t(f.hint.key, f.hint.args)}</p>}
      <p className="cv-muted cv-pfl-refs">
        {[
          t(`pfl.check.${f.check}`),
          ...refs.map((r) => `${t(`pfl.ref.${r.kind}`)}: ${r.label || r.id}`),
          f.observedAt
            ? t("pfl.observedAt", { at: fmt.dateTime(f.observedAt) })
            : "",
        ]
          .filter(Boolean)
          .join(" · ")}
      </p>
      {o && (
        <p className="cv-text-warning" data-testid="pfl-override-active">
          {t("pfl.override.active", {
            by: nameOf(o.by),
            at: fmt.dateTime(o.at),
            reason: o.reason,
          })}
        </p>
      )}
      {manage && o && onRevoke && (
        <div className="cv-pfl-actions">
          <Button
            disabled={busy}
            onClick={onRevoke}
            testId="pfl-override-revoke"
          >
            {t("pfl.override.revoke")}
          </Button>
        </div>
      )}
      {manage && !o && onOverride && f.severity !== "info" && (
        <div className="cv-pfl-actions">
          {reason === null ? (
            <Button onClick={() => setReason("")} testId="pfl-override">
              {t("pfl.override")}
            </Button>
          ) : (
            <div className="cv-pfl-override">
              <label className="cv-field-label" htmlFor={`pfl-reason-${f.id}`}>
                {t("pfl.override.reason")}
              </label>
              <textarea
                id={`pfl-reason-${f.id}`}
                className="gu-input"
                maxLength={OVERRIDE_REASON_MAX}
                value={reason}
                data-testid="pfl-override-reason"
                onChange={(e) => setReason(e.target.value)}
              />
              <div className="cv-pfl-actions">
                <Button
                  variant="primary"
                  disabled={busy || reason.trim() === ""}
                  testId="pfl-override-confirm"
                  onClick={() =>
                    void onOverride(reason.trim()).then(
                      () => setReason(null),
                      () => {},
                    )
                  }
                >
                  {t("pfl.override.confirm")}
                </Button>
                <Button variant="ghost" onClick={() => setReason(null)}>
                  {t("common.cancel")}
                </Button>
              </div>
            </div>
          )}
        </div>
      )}
    </li>
  );
}

export function FindingList({
  findings,
  children,
}: {
  findings: PreflightFinding[];
  children(f: PreflightFinding): React.ReactNode;
}) {
  const { t } = useI18n();
  if (findings.length === 0) return <Muted>{t("pfl.findings.none")}</Muted>;
  return <ul className="cv-pfl-findings">{findings.map(children)}</ul>;
}
