import { useState } from "react";
import type { QualificationRequirement } from "../../base/preflight/model";
import { useI18n } from "../context";
import { Button, Muted } from "../kit/basics";
import {
  Pick,
  type PreflightContext,
  qualificationName,
  unitName,
} from "./shared";

export const STATION_MAX = 60;

/** The requirements: an editor for managers, a read-only list for others. */
export function Requirements({
  ctx,
  requirements,
  busy,
  onSet,
  onRemove,
}: {
  ctx: PreflightContext;
  requirements: QualificationRequirement[];
  busy: boolean;
  onSet(r: QualificationRequirement): Promise<unknown>;
  onRemove(id: string): void;
}) {
  const { t } = useI18n();
  const firstQual =
    typeof ctx.qualifications[0]?.id === "string"
      ? (ctx.qualifications[0].id as string)
      : "";
  const [scope, setScope] = useState("member");
  const [unitId, setUnitId] = useState("");
  const [qualificationId, setQualificationId] = useState(firstQual);
  const [station, setStation] = useState("");
  const [minCount, setMinCount] = useState(0);
  if (!ctx.manage && requirements.length === 0) return null;

  const line = (r: QualificationRequirement) =>
    t(`pfl.req.line.${r.scope}`, {
      unit: r.unitId ? unitName(ctx.units, r.unitId) : t("pfl.req.allUnits"),
      qualification: qualificationName(ctx.qualifications, r.qualificationId),
      station: r.station || t("pfl.req.anyStation"),
      min: r.minCount,
    });

  return (
    <section
      className="cv-dock-card"
      data-testid="pfl-requirements"
      aria-labelledby="pfl-req-h"
    >
      <h3 id="pfl-req-h">{t("pfl.req.title")}</h3>
      <p className="cv-muted">{t("pfl.req.hint")}</p>
      {requirements.length === 0 ? (
        <Muted>{t("pfl.req.none")}</Muted>
      ) : (
        <ul>
          {requirements.map((r) => (
            <li key={r.id} className="cv-pfl-row" data-testid="pfl-requirement">
              <span>{line(r)}</span>
              {ctx.manage && (
                <Button
                  variant="ghost"
                  disabled={busy}
                  onClick={() => onRemove(r.id)}
                >
                  {t("common.delete")}
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
      {ctx.manage &&
        (ctx.qualifications.length === 0 ? (
          <Muted>{t("pfl.req.noQualifications")}</Muted>
        ) : (
          <form
            className="cv-pfl-form"
            onSubmit={(e) => {
              e.preventDefault();
              void onSet({
                id: "",
                unitId,
                scope,
                station: scope === "station" ? station.trim() : "",
                qualificationId: qualificationId || firstQual,
                minCount: scope === "member" ? minCount : 0,
              }).catch(() => {});
            }}
          >
            <Pick
              label={t("pfl.req.scope")}
              value={scope}
              onChange={setScope}
              options={["leader", "member", "station"].map(
                (s) => [s, t(`pfl.req.scope.${s}`)] as const,
              )}
              testId="pfl-req-scope"
            />
            <Pick
              label={t("pfl.req.unit")}
              value={unitId}
              onChange={setUnitId}
              options={[
                ["", t("pfl.req.allUnits")] as const,
                ...ctx.units.map((u) => [u.id, u.name] as const),
              ]}
            />
            <Pick
              label={t("pfl.req.qualification")}
              value={qualificationId || firstQual}
              onChange={setQualificationId}
              options={ctx.qualifications.map(
                (q) => [String(q.id), String(q.name ?? q.id)] as const,
              )}
              testId="pfl-req-qualification"
            />
            {scope === "station" && (
              <label>
                {t("pfl.req.station")}{" "}
                <input
                  className="gu-input"
                  maxLength={STATION_MAX}
                  value={station}
                  placeholder={t("pfl.req.anyStation")}
                  onChange={(e) => setStation(e.target.value)}
                />
              </label>
            )}
            {scope === "member" && (
              <label title={t("pfl.req.minCountHint")}>
                {t("pfl.req.minCount")}{" "}
                <input
                  className="gu-input cv-pfl-number"
                  type="number"
                  min={0}
                  max={999}
                  value={minCount}
                  aria-describedby="pfl-min-hint"
                  onChange={(e) =>
                    setMinCount(
                      Math.max(
                        0,
                        Math.min(999, Math.trunc(Number(e.target.value) || 0)),
                      ),
                    )
                  }
                />
                <span id="pfl-min-hint" className="cv-muted">
                  {" "}
                  {t("pfl.req.minCountHint")}
                </span>
              </label>
            )}
            <Button
              type="submit"
              disabled={busy || !ctx.online}
              testId="pfl-req-add"
            >
              {t("pfl.req.add")}
            </Button>
          </form>
        ))}
    </section>
  );
}
