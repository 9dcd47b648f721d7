import { describe, expect, it } from "vitest";
import { emptySnapshot } from "../ops/snapshot";
import {
  type Item,
  type LogRequest,
  type Position,
  type Reservation,
  type Transfer,
  logisticsOf,
} from "./records";
import {
  countQuantity,
  decisionParams,
  deliveredList,
  figures,
  itemFromPick,
  owedLines,
  pickableReservations,
  requestGroups,
  stockRow,
  stockRows,
  transferOffer,
} from "./rules";

const item = (o: Partial<Item> = {}) =>
  ({
    id: "i1",
    name: "Med pen",
    category: "medical",
    tracking: "fungible",
    lowStock: 0,
    ...o,
  }) as Item;
const position = (o: Partial<Position> = {}) =>
  ({
    id: "p1",
    itemId: "i1",
    locationId: "l1",
    quantity: 10,
    reserved: 0,
    checkedOut: 0,
    status: "available",
    ...o,
  }) as Position;
const request = (o: Partial<LogRequest>) =>
  ({ id: "r", quantity: 5, status: "submitted", ...o }) as LogRequest;
const transfer = (o: Partial<Transfer>) =>
  ({ id: "t", status: "draft", lines: [], crewIds: [], ...o }) as Transfer;
const reservation = (o: Partial<Reservation>) =>
  ({ id: "res", positionId: "p1", status: "reserved", ...o }) as Reservation;

describe("logistics rules", () => {
  it.each([
    {
      case: "low stock needs a threshold above 0",
      run: () => {
        const p = position({ quantity: 10, reserved: 4, checkedOut: 6 });
        return [
          stockRow(p, item({ lowStock: 0 }), null).lowStock,
          stockRow(p, item({ lowStock: 1 }), null).lowStock,
        ];
      },
      want: [false, true],
    },
    {
      case: "a draft request comes before the submitted group",
      run: () =>
        requestGroups([
          request({ id: "a", status: "submitted" }),
          request({ id: "b", status: "draft" }),
        ]).map((g) => g.status),
      want: ["draft", "submitted"],
    },
    {
      case: "approving the full quantity sends approved with 0",
      run: () => {
        const form = { substituteItemId: "", fulfillerId: "", note: " ok " };
        const r = request({ id: "r1", quantity: 5 });
        const full = decisionParams(r, { ...form, quantity: 5 });
        const part = decisionParams(r, { ...form, quantity: 2 });
        return [
          full.decision,
          full.approvedQuantity,
          full.note,
          part.decision,
          part.approvedQuantity,
        ];
      },
      want: ["approved", 0, "ok", "partially_approved", 2],
    },
    {
      case: "loaded advances to in_transit; verification verifies; completed offers nothing",
      run: () => [
        transferOffer("loaded").advance,
        transferOffer("verification").advance,
        transferOffer("verification").verify,
        transferOffer("completed"),
      ],
      want: [
        "in_transit",
        null,
        true,
        { advance: null, verify: false, cancel: false, lost: false },
      ],
    },
    {
      case: "3 owed with 7 typed delivers 3",
      run: () => {
        const owed = owedLines(
          transfer({
            lines: [
              {
                reservationId: "x",
                itemId: "i1",
                quantity: 5,
                deliveredQuantity: 2,
              },
              {
                reservationId: "y",
                itemId: "i1",
                quantity: 1,
                deliveredQuantity: 1,
              },
            ],
          }),
        );
        return [owed.map((l) => l.owed), deliveredList(owed, { x: 7 })];
      },
      want: [[3], [{ reservationId: "x", quantity: 3 }]],
    },
    {
      case: "a reservation already on a transfer line is not offered",
      run: () => {
        const s = emptySnapshot();
        s.positions = [position()];
        s.reservations = [
          reservation({ id: "on" }),
          reservation({ id: "free" }),
          reservation({ id: "gone", status: "released" }),
        ];
        s.transfers = [
          transfer({
            lines: [
              {
                reservationId: "on",
                itemId: "i1",
                quantity: 1,
                deliveredQuantity: 0,
              },
            ],
          }),
        ];
        const l = logisticsOf(s);
        return [
          pickableReservations(l, "").map((r) => r.id),
          pickableReservations(l, "elsewhere").length,
        ];
      },
      want: [["free"], 0],
    },
    {
      case: "a serialized item counts only as 0 or 1",
      run: () => {
        const serial = item({ tracking: "serialized" });
        return [
          ...[5, 1, 0.4, -3].map((n) => countQuantity(serial, n)),
          countQuantity(item(), 5),
        ];
      },
      want: [1, 1, 0, 0, 5],
    },
  ])("$case", ({ run, want }) => {
    expect(run()).toEqual(want);
  });

  it("derives the overview figures from one snapshot", () => {
    const s = emptySnapshot();
    s.items = [
      item({ lowStock: 3 }),
      item({ id: "i2", name: "Armor", category: "armor" }),
    ];
    s.positions = [
      position({ quantity: 2 }),
      position({
        id: "p2",
        itemId: "i2",
        quantity: 4,
        reserved: 4,
        status: "disputed",
      }),
      position({ id: "p3", itemId: "missing-item", quantity: 9 }),
    ];
    s.logRequests = [
      request({ status: "submitted" }),
      request({ status: "approved" }),
    ];
    s.transfers = [
      transfer({ eta: "2026-01-01T00:00:00Z" }),
      transfer({ eta: "2027-01-01T00:00:00Z", status: "partial" }),
    ];
    const l = logisticsOf(s);
    const rows = stockRows(l, "en");
    expect(rows.map((r) => r.item.name)).toEqual(["Armor", "Med pen"]);
    expect(figures(l, rows, Date.parse("2026-06-01T00:00:00Z"))).toEqual({
      available: 1,
      reserved: 1,
      checkedOut: 0,
      activeRequests: 2,
      pendingApprovals: 1,
      activeTransfers: 2,
      dueDeliveries: 1,
      lowStock: 1,
      discrepancies: 2,
    });
  });

  it("fills the item form from a catalogue pick", () => {
    const pick = (kind: string, summary = {}) =>
      itemFromPick({ id: "e1", name: "Laranite", kind, summary });
    expect(pick("commodity")).toEqual({
      name: "Laranite",
      category: "commodity",
      catalogEntityId: "e1",
      tracking: "fungible",
      unitLabel: "SCU",
    });
    expect(pick("weapon", { itemType: "Cannon" }).category).toBe("Cannon");
    expect(pick("armor").category).toBe("armor");
  });
});
