/**
 * The chosen squad's link to one of the operation's roster units: once
 * linked, only that unit's members may represent the squad.
 */
import { useState } from "react";
import { useI18n } from "../../context";
import { Select } from "../../kit/Select";
import type { TacticalUnit } from "../../../base/tactical/model";
import type { PositionRow } from "../../../base/tactical/radar/geometry";
import type { RadarLink } from "../../../base/tactical/radar/link";
import { squadRoster } from "./squadRoster";
import { failureText } from "../../../base/errorText";

export function RosterLink({
  link,
  boardId,
  operationId,
  squad,
  sharing,
}: {
  link: RadarLink;
  boardId: string;
  /** The board's one operation; null when it has none or several. */
  operationId: string | null;
  squad: TacticalUnit;
  /** The members sharing a position the user can see. */
  sharing: readonly PositionRow[];
}) {
  const { t } = useI18n();
  const [failure, setFailure] = useState<string | null>(null);
  const units = operationId ? link.units(operationId) : [];
  const linked = squad.rosterUnitId ?? "";
  const members = operationId ? squadRoster(link, operationId, squad) : null;
  const choose = (rosterUnitId: string) => {
    setFailure(null);
    link
      .setUnitRoster(boardId, squad.id, rosterUnitId)
      .catch((e: unknown) => setFailure(failureText(e)));
  };
  const unitName = units.find((u) => u.id === linked)?.name ?? linked;
  return (
    <div data-testid="follow-roster">
      <span className="cv-radar-field">
        {t("follow.roster.label")}{" "}
        <Select
          value={linked}
          onChange={choose}
          disabled={!operationId}
          aria-label={t("follow.roster.label")}
          data-testid="follow-roster-unit"
        >
          <option value="">{t("follow.roster.none")}</option>
          {units.map((u) => (
            <option key={u.id} value={u.id}>
              {u.name}
            </option>
          ))}
        </Select>
      </span>
      {failure && (
        <p className="cv-radar-error" role="alert">
          {failure}
        </p>
      )}
      <p className="cv-muted">
        {linked
          ? t("follow.roster.linked", { unit: unitName })
          : t("follow.roster.unlinked")}
      </p>
      {members && !sharing.some((r) => members.includes(r.accountId)) && (
        <p className="cv-muted">{t("follow.roster.noVisibleMembers")}</p>
      )}
    </div>
  );
}
