import { useState } from "react";
import type { PreflightResult, WhatIfPlan } from "../../base/preflight/model";
import { whatIfDiff } from "../../base/preflight/model";
import { useI18n } from "../context";
import { Button } from "../kit/basics";
import {
  Pick,
  type PreflightContext,
  RoleInput,
  VerdictBadge,
  findingLabel,
  unitName,
} from "./shared";

type Move = { accountId: string; unitId: string; role: string };

/** A plan of moves and drop-outs, evaluated on a copy and compared with now. */
export function WhatIf({
  ctx,
  current,
  busy,
  onEvaluate,
  result,
  onClear,
}: {
  ctx: PreflightContext;
  current: PreflightResult;
  busy: boolean;
  onEvaluate(plan: WhatIfPlan): void;
  result: PreflightResult | null;
  onClear(): void;
}) {
  const { t } = useI18n();
  const people = ctx.participations;
  const [moves, setMoves] = useState<Move[]>([]);
  const [drops, setDrops] = useState<string[]>([]);
  const [who, setWho] = useState("");
  const [to, setTo] = useState("");
  const [role, setRole] = useState("");
  const [dropWho, setDropWho] = useState("");
  const mover = who || people[0]?.accountId || "";
  const target = to || ctx.units[0]?.id || "";
  const dropper = dropWho || people[0]?.accountId || "";
  const empty = moves.length === 0 && drops.length === 0;
  const diff = result ? whatIfDiff(current.findings, result.findings) : null;
  const labels = (list: PreflightResult["findings"]) =>
    list.map((f) => findingLabel(f, t)).join(" · ");
  const person = (id: string) => ctx.nameOf(id);

  return (
    <section
      className="cv-dock-card"
      data-testid="pfl-whatif"
      aria-labelledby="pfl-whatif-h"
    >
      <h3 id="pfl-whatif-h">{t("pfl.whatif")}</h3>
      <p className="cv-muted">{t("pfl.whatif.hint")}</p>
      <div className="cv-pfl-form">
        <Pick
          label={t("pfl.whatif.move")}
          value={mover}
          onChange={setWho}
          options={people.map(
            (p) => [p.accountId, person(p.accountId)] as const,
          )}
        />
        <Pick
          label={t("pfl.whatif.to")}
          value={target}
          onChange={setTo}
          options={ctx.units.map((u) => [u.id, u.name] as const)}
        />
        <RoleInput
          value={role}
          onChange={setRole}
          placeholder={t("pfl.whatif.role")}
        />
        <Button
          disabled={!mover || !target}
          testId="pfl-whatif-add-move"
          onClick={() =>
            setMoves((m) => [
              ...m.filter((x) => x.accountId !== mover),
              { accountId: mover, unitId: target, role: role.trim() },
            ])
          }
        >
          {t("pfl.whatif.addMove")}
        </Button>
      </div>
      <div className="cv-pfl-form">
        <Pick
          label={t("pfl.whatif.drop")}
          value={dropper}
          onChange={setDropWho}
          options={people.map(
            (p) => [p.accountId, person(p.accountId)] as const,
          )}
        />
        <Button
          disabled={!dropper}
          testId="pfl-whatif-add-drop"
          onClick={() =>
            setDrops((d) => [...d.filter((x) => x !== dropper), dropper])
          }
        >
          {t("pfl.whatif.addDrop")}
        </Button>
      </div>
      {!empty && (
        <ul aria-label={t("pfl.whatif.plan")} data-testid="pfl-whatif-plan">
          {moves.map((m) => (
            <li key={`m-${m.accountId}`} className="cv-pfl-row">
              <span>
                {t("pfl.whatif.planMove", {
                  name: person(m.accountId),
                  unit: unitName(ctx.units, m.unitId),
                  role: m.role || "—",
                })}
              </span>
              <Button
                variant="ghost"
                onClick={() => setMoves((all) => all.filter((x) => x !== m))}
              >
                {t("common.delete")}
              </Button>
            </li>
          ))}
          {drops.map((d) => (
            <li key={`d-${d}`} className="cv-pfl-row">
              <span>{t("pfl.whatif.planDrop", { name: person(d) })}</span>
              <Button
                variant="ghost"
                onClick={() => setDrops((all) => all.filter((x) => x !== d))}
              >
                {t("common.delete")}
              </Button>
            </li>
          ))}
        </ul>
      )}
      <div className="cv-pfl-actions">
        <Button
          variant="primary"
          disabled={empty || busy || !ctx.online}
          testId="pfl-whatif-evaluate"
          onClick={() =>
            onEvaluate({
              assign: moves,
              stations: [],
              rsvp: drops.map((accountId) => ({
                accountId,
                rsvp: "no" as const,
              })),
              label: t("pfl.whatif.label", { name: ctx.op.name }),
            })
          }
        >
          {t("pfl.whatif.evaluate")}
        </Button>
        <Button
          variant="ghost"
          onClick={() => {
            setMoves([]);
            setDrops([]);
            onClear();
          }}
        >
          {t("pfl.whatif.clear")}
        </Button>
      </div>
      {result && diff && (
        <div className="cv-pfl-result" data-testid="pfl-whatif-result">
          <p>
            {t("pfl.whatif.before")} <VerdictBadge verdict={current.verdict} />{" "}
            {"→ "}
            {t("pfl.whatif.after")} <VerdictBadge verdict={result.verdict} />{" "}
            <span className="cv-muted">
              {t("pfl.counts.short", {
                blockers: result.blockers,
                warnings: result.warnings,
              })}
            </span>
          </p>
          {diff.resolved.length === 0 && diff.added.length === 0 ? (
            <p data-testid="pfl-whatif-same">{t("pfl.whatif.same")}</p>
          ) : (
            <>
              {diff.resolved.length > 0 && (
                <p className="cv-text-success">
                  {t("pfl.whatif.resolved", {
                    count: diff.resolved.length,
                    labels: labels(diff.resolved),
                  })}
                </p>
              )}
              {diff.added.length > 0 && (
                <p className="cv-text-warning">
                  {t("pfl.whatif.added", {
                    count: diff.added.length,
                    labels: labels(diff.added),
                  })}
                </p>
              )}
            </>
          )}
          <p className="cv-muted">{t("pfl.whatif.notApplied")}</p>
        </div>
      )}
    </section>
  );
}
