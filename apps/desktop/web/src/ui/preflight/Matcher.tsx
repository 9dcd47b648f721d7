import { useState } from "react";
import type {
  CrewCandidate,
  CrewMatch,
  MatchQuery,
} from "../../base/preflight/model";
import { scoreText, totalPercent } from "../../base/preflight/model";
import { opsErrorSentence } from "../../base/ops/rules";
import { useI18n } from "../context";
import { AlertDialog } from "../kit/AlertDialog";
import { Button, ErrorText, Muted } from "../kit/basics";
import {
  Pick,
  type PreflightContext,
  RoleInput,
  qualificationName,
  unitName,
} from "./shared";

type Target = "unit" | "station";

/** The crew suggestion: ranked members for a unit role or a crew seat, confirmed one at a time. */
export function Matcher({
  ctx,
  busy,
  match,
  feedback,
}: {
  ctx: PreflightContext;
  busy: boolean;
  match(q: MatchQuery): Promise<CrewMatch>;
  feedback(accepted: boolean): Promise<unknown>;
}) {
  const { t } = useI18n();
  const [target, setTarget] = useState<Target>("unit");
  const [unitId, setUnitId] = useState("");
  const [role, setRole] = useState("");
  const [assetId, setAssetId] = useState("");
  const [station, setStation] = useState("");
  const [result, setResult] = useState<CrewMatch | null>(null);
  const [open, setOpen] = useState<string | null>(null);
  const [confirm, setConfirm] = useState<CrewCandidate | null>(null);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const unit = unitId || ctx.units[0]?.id || "";
  const asset =
    ctx.eventAssets.find((a) => a.id === assetId) ?? ctx.eventAssets[0] ?? null;
  const stations = asset ? asset.crew.map((c) => c.station) : [];
  const seat = stations.includes(station) ? station : (stations[0] ?? "");
  const ready = target === "unit" ? unit !== "" : asset !== null && seat !== "";

  const suggest = () => {
    setRunning(true);
    setError(null);
    setResult(null);
    const q: MatchQuery =
      target === "unit"
        ? { operationId: ctx.op.id, unitId: unit, role: role.trim() }
        : { operationId: ctx.op.id, eventAssetId: asset!.id, station: seat };
    match(q)
      .then(setResult)
      .catch((e: unknown) => setError(opsErrorSentence(e, t)))
      .finally(() => setRunning(false));
  };

  const accept = (c: CrewCandidate) => {
    setRunning(true);
    setError(null);
    const act =
      target === "unit"
        ? ctx.assign(c.accountId, unit, role.trim())
        : ctx.seat(asset!.id, seat, c.accountId);
    act
      .then(() => {
        void feedback(true).catch(() => {});
        setResult(null);
        setConfirm(null);
      })
      .catch((e: unknown) => setError(opsErrorSentence(e, t)))
      .finally(() => setRunning(false));
  };

  const reject = (c: CrewCandidate) => {
    void feedback(false).catch(() => {});
    setResult((r) =>
      r ? { ...r, candidates: r.candidates.filter((x) => x !== c) } : r,
    );
  };

  const switchTarget = (next: Target) => {
    setTarget(next);
    setResult(null);
  };

  const required =
    result?.requiredQualifications.map((q) =>
      qualificationName(ctx.qualifications, String(q)),
    ) ?? [];

  return (
    <section
      className="cv-dock-card"
      data-testid="pfl-matcher"
      aria-labelledby="pfl-mat-h"
    >
      <h3 id="pfl-mat-h">{t("mat.title")}</h3>
      <p className="cv-muted">{t("mat.hint")}</p>
      <fieldset className="cv-setup-choices">
        <legend className="cv-visually-hidden">{t("mat.target")}</legend>
        {(["unit", "station"] as const).map((k) => (
          <label key={k} className="cv-option">
            <input
              type="radio"
              name={`mat-target-${ctx.op.id}`}
              checked={target === k}
              data-testid={`mat-target-${k}`}
              onChange={() => switchTarget(k)}
            />{" "}
            {t(`mat.target.${k}`)}
          </label>
        ))}
      </fieldset>
      <div className="cv-pfl-form">
        {target === "unit" ? (
          <>
            <Pick
              label={t("pfl.req.unit")}
              value={unit}
              onChange={setUnitId}
              options={ctx.units.map((u) => [u.id, u.name] as const)}
              testId="mat-unit"
            />
            <RoleInput
              value={role}
              onChange={setRole}
              placeholder={t("mat.rolePlaceholder")}
              testId="mat-role"
            />
          </>
        ) : (
          <>
            <Pick
              label={t("mat.asset")}
              value={asset?.id ?? ""}
              onChange={(id) => {
                setAssetId(id);
                setStation("");
              }}
              options={ctx.eventAssets.map((a) => [a.id, a.label] as const)}
              testId="mat-asset"
            />
            <Pick
              label={t("pfl.req.station")}
              value={seat}
              onChange={setStation}
              options={stations.map((s) => [s, s] as const)}
              testId="mat-station"
            />
          </>
        )}
        <Button
          variant="primary"
          disabled={running || busy || !ready || !ctx.online}
          onClick={suggest}
          testId="mat-suggest"
        >
          {t("mat.suggest")}
        </Button>
      </div>
      <ErrorText testId="mat-error">{error}</ErrorText>
      {result && (
        <div data-testid="mat-results" aria-label={t("mat.results")}>
          <p className="cv-muted">
            {t("mat.considered", {
              shown: result.candidates.length,
              considered: result.considered,
            })}
            {required.length > 0 &&
              ` · ${t("mat.required", { names: required.join(", ") })}`}
            {result.policy.fairnessEnabled === false &&
              ` · ${t("mat.factor.fair.off")}`}
          </p>
          {result.candidates.length === 0 ? (
            <Muted>{t("mat.none")}</Muted>
          ) : (
            <ul className="cv-mat-list">
              {result.candidates.map((c) => {
                const pct = totalPercent(c.total);
                return (
                  <li
                    key={c.accountId}
                    className="cv-mat-candidate"
                    data-testid="mat-candidate"
                    data-candidate={c.accountId}
                    data-excluded={c.excluded}
                  >
                    <div className="cv-pfl-finding-head">
                      <strong>{c.callsign}</strong>
                      <span className="cv-muted">
                        {ctx.nameOf(c.accountId)}
                      </span>
                      {c.currentUnitId && (
                        <span className="cv-muted">
                          {t("mat.current", {
                            unit: unitName(ctx.units, c.currentUnitId),
                            role: c.currentRole || "—",
                          })}
                        </span>
                      )}
                      {c.currentStation && (
                        <span className="cv-muted">{c.currentStation}</span>
                      )}
                      {c.excluded && (
                        <span className="cv-chip cv-text-warning">
                          {t("mat.excluded")}
                        </span>
                      )}
                    </div>
                    <div className="cv-mat-total" title={t("mat.total.hint")}>
                      <span>{t("mat.total", { pct })}</span>
                      <span
                        className="cv-setup-bar cv-mat-bar"
                        aria-hidden="true"
                      >
                        <span style={{ width: `${pct}%` }} />
                      </span>
                    </div>
                    <div className="cv-pfl-actions">
                      <Button
                        variant="ghost"
                        expanded={open === c.accountId}
                        onClick={() =>
                          setOpen((o) =>
                            o === c.accountId ? null : c.accountId,
                          )
                        }
                        testId="mat-why"
                      >
                        {t("mat.why")}
                      </Button>
                      {!c.excluded && (
                        <Button
                          disabled={running || busy}
                          onClick={() => setConfirm(c)}
                          testId="mat-assign"
                        >
                          {t("mat.assign")}
                        </Button>
                      )}
                      <Button
                        variant="ghost"
                        title={t("mat.reject.hint")}
                        onClick={() => reject(c)}
                        testId="mat-reject"
                      >
                        {t("mat.reject")}
                      </Button>
                    </div>
                    {open === c.accountId && (
                      <ul className="cv-mat-factors" data-testid="mat-factors">
                        {c.factors.map((f) => (
                          <li
                            key={f.key}
                            data-testid="mat-factor"
                            data-factor={f.key}
                          >
                            {t(`mat.factor.${f.key}`)} ×{f.weight}:{" "}
                            <strong>{scoreText(f.score)}</strong>{" "}
                            <span className="cv-muted">
                              {t(f.label.key, f.label.args)}
                            </span>
                          </li>
                        ))}
                        {c.recentLoad > 0 && (
                          <li className="cv-muted">
                            {t("mat.load", { count: c.recentLoad })}
                          </li>
                        )}
                      </ul>
                    )}
                  </li>
                );
              })}
            </ul>
          )}
          <p className="cv-muted cv-dock-footer">{t("mat.footer")}</p>
        </div>
      )}
      {confirm && (
        <AlertDialog
          title={
            target === "unit"
              ? t("mat.confirm.unit", {
                  name: confirm.callsign,
                  unit: unitName(ctx.units, unit),
                  role: role.trim() || "—",
                })
              : t("mat.confirm.station", {
                  name: confirm.callsign,
                  asset: asset?.label ?? "",
                  station: seat,
                })
          }
          cancelLabel={t("common.cancel")}
          onCancel={() => setConfirm(null)}
          testId="mat-confirm"
          actions={[
            {
              label: t("mat.confirm"),
              tone: "primary",
              disabled: running,
              onClick: () => accept(confirm),
            },
          ]}
        />
      )}
    </section>
  );
}
