/**
 * Squad follow tokens: a local calibration that maps one member's frame onto
 * this board, and squads bound to the member whose position they follow.
 */
import { useState } from "react";
import { useI18n } from "../../context";
import { Select } from "../../kit/Select";
import type { TacticalUnit } from "../../../base/tactical/model";
import {
  type CalibrationRefusal,
  SCALES,
  calibrate,
  calibrationLabel,
  followStateText,
  memberLabel,
  resolveFollow,
} from "../../../base/tactical/radar/follow";
import {
  ENU_FRAMES,
  type PositionRow,
  frameLabel,
  sourceTag,
} from "../../../base/tactical/radar/geometry";
import type { RadarLink } from "../../../base/tactical/radar/link";
import { RosterLink } from "./RosterLink";
import { squadRoster } from "./squadRoster";
import { useExternal } from "../../kit/store";

export function FollowPanel({
  link,
  boardId,
  operationId,
  ambiguous,
  units,
  rows,
  offsetMs,
  now,
}: {
  link: RadarLink;
  boardId: string;
  operationId: string | null;
  ambiguous: number;
  units: readonly TacticalUnit[];
  rows: readonly PositionRow[];
  offsetMs: number;
  now: number;
}) {
  const { t } = useI18n();
  const follow = link.follow;
  useExternal(follow.subscribe, follow.getVersion);
  const [origin, setOrigin] = useState("");
  const [anchor, setAnchor] = useState("");
  const [scale, setScale] = useState("100");
  const [refusal, setRefusal] = useState<CalibrationRefusal | null>(null);
  const [squad, setSquad] = useState("");
  const [member, setMember] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  if (ambiguous > 0)
    return (
      <p className="cv-muted">
        {t("follow.roster.ambiguous", { n: ambiguous })}
      </p>
    );
  if (!operationId)
    return <p className="cv-muted">{t("follow.noOperation")}</p>;
  const labelOf = (r: PositionRow) =>
    memberLabel(r, link.nameOf(r.accountId), t("follow.member.unknown"));
  const sharing = rows
    .filter((r) => r.operationId === operationId || r.operationId === "")
    .sort(
      (a, b) =>
        labelOf(a).localeCompare(labelOf(b)) ||
        (a.accountId < b.accountId ? -1 : 1),
    );
  const cal = follow.calibration();
  const bound = follow.list();
  const squadUnit = units.find((u) => u.id === squad);
  // A squad linked to a roster unit is represented by one of its members.
  const roster = squadRoster(link, operationId, squadUnit);
  const candidates = roster
    ? sharing.filter((r) => roster.includes(r.accountId))
    : sharing;
  const apply = () => {
    const row = sharing.find((r) => r.accountId === origin) ?? null;
    const unit = units.find((u) => u.id === anchor);
    const made = calibrate({
      boardId,
      operationId,
      origin: row && { ...row, operationId: row.operationId || operationId },
      anchor: unit ? { x: unit.x, y: unit.y } : { x: 0, y: 0 },
      metresPerUnit: Number(scale),
      now: link.now(),
    });
    if ("refused" in made) setRefusal(made.refused);
    else {
      setRefusal(null);
      follow.setCalibration(made.ok);
    }
  };
  const start = () => {
    const unit = squadUnit;
    const row = candidates.find((r) => r.accountId === member);
    if (!unit) return;
    if (!row) {
      setProblem(t("follow.error.noPosition"));
      return;
    }
    setProblem(null);
    follow.bind({
      unitId: unit.id,
      squadCallsign: unit.callsign,
      accountId: row.accountId,
      memberCallsign: labelOf(row),
      operationId,
      rosterUnitId: row.unitId,
      enabledAt: link.now(),
    });
  };
  return (
    <div className="cv-radar-follow" data-testid="follow-panel">
      <h4 title={t("follow.cal.local")}>{t("follow.cal.title")}</h4>
      {cal ? (
        <div data-testid="follow-calibration">
          <p>
            {calibrationLabel(cal)} · {frameLabel(cal.frameId)}
          </p>
          <p className="cv-muted">
            {t("follow.cal.origin")}: {Math.round(cal.originX)},{" "}
            {Math.round(cal.originY)} · {t("follow.cal.anchor")}:{" "}
            {Math.round(cal.anchorX)}, {Math.round(cal.anchorY)}
          </p>
          <button
            type="button"
            title={t("follow.cal.clear.hint")}
            onClick={() => follow.setCalibration(null)}
          >
            {t("follow.cal.clear")}
          </button>
        </div>
      ) : (
        <div className="cv-radar-bar">
          <Select
            value={origin}
            onChange={setOrigin}
            aria-label={t("follow.cal.pickOrigin")}
            data-testid="follow-origin"
          >
            <option value="">{t("follow.cal.pickOrigin")}</option>
            {sharing.map((r) => {
              const ok = ENU_FRAMES.has(r.observation.frameId);
              return (
                <option key={r.accountId} value={r.accountId} disabled={!ok}>
                  {ok
                    ? labelOf(r)
                    : `${labelOf(r)} — ${t("follow.cal.unsupported")}`}
                </option>
              );
            })}
          </Select>
          <Select
            value={anchor}
            onChange={setAnchor}
            aria-label={t("follow.cal.pickAnchor")}
            data-testid="follow-anchor"
          >
            <option value="">{t("follow.cal.anchorOrigin")}</option>
            {units.map((u) => (
              <option key={u.id} value={u.id}>
                {t("follow.cal.anchorAt", { squad: u.callsign })}
              </option>
            ))}
          </Select>
          <Select
            value={scale}
            onChange={setScale}
            aria-label={t("follow.cal.scale")}
          >
            {SCALES.map((s) => (
              <option key={s} value={String(s)}>
                {`${s} ${t("follow.scale.unit")}`}
              </option>
            ))}
          </Select>
          <button type="button" data-testid="follow-cal-apply" onClick={apply}>
            {t("follow.cal.apply")}
          </button>
        </div>
      )}
      {refusal && (
        <p className="cv-radar-error">{t(`follow.refusal.${refusal}`)}</p>
      )}
      <p className="cv-muted">{t("follow.cal.axes")}</p>
      <p className="cv-muted">{t("follow.cal.noRoutes")}</p>
      <div className="cv-radar-bar">
        <Select
          value={squad}
          onChange={setSquad}
          aria-label={t("follow.pickUnit")}
          data-testid="follow-squad"
        >
          <option value="">{t("follow.pickUnit")}</option>
          {units.map((u) => (
            <option key={u.id} value={u.id}>
              {bound.some((b) => b.unitId === u.id)
                ? `${u.callsign} (${t("follow.followingShort")})`
                : u.callsign}
            </option>
          ))}
        </Select>
        <Select
          value={member}
          onChange={setMember}
          aria-label={t("follow.pickMember")}
          data-testid="follow-member"
        >
          <option value="">{t("follow.pickMember")}</option>
          {candidates.map((r) => (
            <option key={r.accountId} value={r.accountId}>
              {labelOf(r)}
            </option>
          ))}
        </Select>
        <button
          type="button"
          data-testid="follow-start"
          disabled={!squad || !member}
          onClick={start}
        >
          {t("follow.start")}
        </button>
      </div>
      {problem && <p className="cv-radar-error">{problem}</p>}
      {squadUnit && (
        <RosterLink
          link={link}
          boardId={boardId}
          operationId={operationId}
          squad={squadUnit}
          sharing={sharing}
        />
      )}
      {sharing.length === 0 && (
        <p className="cv-muted">{t("follow.noContacts")}</p>
      )}
      <ul className="cv-radar-rows">
        {bound.map((b) => {
          const r = resolveFollow({
            binding: b,
            rosterMembers: squadRoster(
              link,
              b.operationId,
              units.find((u) => u.id === b.unitId),
            ),
            rows,
            calibration: cal,
            now,
            serverOffsetMs: offsetMs,
          });
          const text = followStateText(r);
          const line =
            r.kind === "tracking"
              ? [
                  sourceTag(r.source) || r.source,
                  r.ageMs < 1000
                    ? "now"
                    : r.ageMs < 60000
                      ? `${Math.floor(r.ageMs / 1000)}s ago`
                      : `${Math.floor(r.ageMs / 60000)}m ago`,
                  ...(r.representativeMoved ? [t("follow.state.moved")] : []),
                ].join(" · ")
              : text
                ? t(
                    text[0],
                    text[1] &&
                      Object.fromEntries(
                        Object.entries(text[1]).map(([k, v]) => [
                          k,
                          k === "source" ? v : frameLabel(v),
                        ]),
                      ),
                  )
                : "";
          return (
            <li key={b.unitId} data-testid={`follow-bound-${b.unitId}`}>
              {b.squadCallsign} {t("follow.following")} {b.memberCallsign}{" "}
              <span className="cv-radar-badge" data-testid="follow-state">
                {line}
              </span>{" "}
              <button
                type="button"
                title={t("follow.stop.hint")}
                onClick={() => follow.unbind(b.unitId)}
              >
                {t("follow.stop")}
              </button>
            </li>
          );
        })}
      </ul>
      <p className="cv-muted">{t("follow.consent")}</p>
      <p className="cv-muted">{t("follow.notMembership")}</p>
      <p className="cv-muted">{t("follow.arcs")}</p>
    </div>
  );
}
