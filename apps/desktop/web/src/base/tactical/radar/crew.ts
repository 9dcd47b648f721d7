/**
 * What a radar contact shows for the crew stations of the operation's
 * assets. A station is an assignment, not a place: it never says the member
 * is aboard.
 */
export interface CrewSeat {
  assetId: string;
  /** The asset's label; empty when it has none. */
  assetLabel: string;
  station: string;
  accountId: string;
}

export interface CrewAssignment {
  /** The scope label's line: "assigned" or "assigned · <station>". */
  short: string;
  /** The spoken and selected-contact form. */
  long: string;
}

export function crewAssignment(
  seats: readonly CrewSeat[],
  accountId: string,
): CrewAssignment | null {
  const mine = seats.filter((s) => s.accountId === accountId);
  if (mine.length === 0) return null;
  if (mine.length > 1)
    return { short: "assigned", long: "Assigned to more than one asset" };
  const seat = mine[0]!;
  const asset = seat.assetLabel || seat.assetId;
  return seat.station
    ? {
        short: `assigned · ${seat.station}`,
        long: `Assigned: ${seat.station} on ${asset}`,
      }
    : { short: "assigned", long: `Assigned to ${asset}` };
}
