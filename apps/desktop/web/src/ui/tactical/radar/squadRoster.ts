import type { TacticalUnit } from "../../../base/tactical/model";
import type { RadarLink } from "../../../base/tactical/radar/link";

/** The accounts that may represent a squad: its roster unit's members, or anyone (null) when it is not linked. */
export const squadRoster = (
  link: RadarLink,
  operationId: string,
  squad: TacticalUnit | undefined,
): string[] | null =>
  squad?.rosterUnitId
    ? link.rosterMembers(operationId, squad.rosterUnitId)
    : null;
