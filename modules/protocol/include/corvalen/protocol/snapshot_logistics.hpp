/*
 * Describes stock and its movement as flat value records that refer to each other by id. A request
 * can name the requirement it serves, a reservation names the request and the inventory position
 * it draws on, and a transfer line names a reservation. Nothing here follows those ids or adjusts
 * one record's amounts from another's, so totals may disagree between records. The field tables
 * after the structs drive the reading, and nearly every key in them is mandatory in the object
 * form. The structs come first because the tables take pointers to their members.
 */
#pragma once

// The logistics records of the operations snapshot: locations, items, inventory
// positions, requests, reservations, transfers with their lines, and the item
// requirements of operations. Read like every snapshot record: by key or by
// position, values kept as sent (quantities may be zero, negative or fractional).

#include <cstdint>
#include <string>
#include <vector>

#include "corvalen/json/json.hpp"

namespace corvalen::protocol {

// Locations can nest through parent_id, a plain id. A parent that is absent from the list, or one
// that leads back to the same location, is read as sent.
struct LogisticsLocation {
  std::string id;
  std::string name;
  std::string kind;
  std::string parent_id;
  std::string notes;
  // An archived location stays in the list with this flag set; reading does not filter it out.
  bool archived = false;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const LogisticsLocation&, const LogisticsLocation&) = default;
};

// Describes the item itself and holds no stock figure. Amounts are in the InventoryPosition
// records that carry its id, so one item may have several of them.
struct LogisticsItem {
  std::string id;
  std::string definition_id;
  std::string name;
  std::string category;
  std::string tracking;
  std::string unit_label;
  std::string owner_kind;
  // To be read together with owner_kind, since the id alone does not say what sort of owner it
  // belongs to. The pair is not checked for consistency.
  std::string owner_id;
  std::string availability;
  // A plain number on the item; no comparison with the stock in the positions takes place here.
  double low_stock = 0;
  std::string notes;
  bool archived = false;
  std::string catalog_entity_id;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const LogisticsItem&, const LogisticsItem&) = default;
};

// The stock of one item at one location.
struct InventoryPosition {
  std::string id;
  std::string item_id;
  std::string location_id;
  std::string custodian_id;
  // A double, so fractional amounts such as 2.5 are kept. The reserved and checked-out amounts are
  // separate fields and are not subtracted from it here: 10 with 4 reserved still reads as 10.
  double quantity = 0;
  double reserved = 0;  // not compared with quantity
  double checked_out = 0;
  std::string status;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const InventoryPosition&, const InventoryPosition&) = default;
};

// Holds the ask, the decision and the fulfilment in one record, so a decision changes this record
// and does not add another.
struct LogisticsRequest {
  std::string id;
  std::string operation_id;
  std::string requirement_id;
  // Kind, item_id and category are independent strings; reading does not demand that any
  // particular one of them is filled.
  std::string kind;
  std::string item_id;
  std::string category;
  double quantity = 0;
  std::string needed_by;
  std::string destination_location_id;
  std::string priority;
  std::string notes;
  bool substitutes_ok = false;
  std::string requester_id;
  std::string status;
  // Kept apart from quantity, so both the amount asked for and the amount approved survive: 10
  // asked and 6 approved reads as 10 and 6. A 0 alone does not tell an undecided request from one
  // approved for nothing.
  double approved_quantity = 0;
  std::string approver_id;  // empty until a decision is taken
  std::string decision_note;
  std::string fulfiller_id;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const LogisticsRequest&, const LogisticsRequest&) = default;
};

// Stock set aside for a logistics request.
struct Reservation {
  std::string id;
  std::string request_id;
  std::string position_id;
  // Repeats information reachable through position_id and request_id. The copies are not compared,
  // so they can name different items.
  std::string item_id;
  double quantity = 0;
  std::string destination_location_id;
  std::string assignee_id;
  std::string operation_id;
  std::string status;
  // Text like the other times. Nothing here drops a reservation once that time has passed.
  std::string expires_at;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const Reservation&, const Reservation&) = default;
};

// Has no id or revision; a line exists as an element of its Transfer and is covered by that
// record's revision.
struct TransferLine {
  std::string reservation_id;
  std::string item_id;
  double quantity = 0;
  double delivered_quantity = 0;  // may exceed quantity

  friend bool operator==(const TransferLine&, const TransferLine&) = default;
};

// A movement of items between two locations.
struct Transfer {
  std::string id;
  std::string operation_id;
  std::string source_location_id;
  std::string destination_location_id;
  // Stands beside carrier_label as a separate string, and neither is derived from the other.
  std::string carrier_asset_id;
  std::string carrier_label;
  // Bare ids, kept in the order sent with repeats. Two transfers with the same crew in another
  // order compare unequal.
  std::vector<std::string> crew_ids;
  std::string escort_unit_id;
  std::string status;
  std::string notes;
  std::string eta;
  // Deliveries are recorded per line, so a transfer can be partly delivered: lines of 5 of 5 and 0
  // of 3 may stand side by side, whatever status says.
  std::vector<TransferLine> lines;
  std::string created_by;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const Transfer&, const Transfer&) = default;
};

// How much of an item an operation needs, and where it is staged.
struct LogisticsRequirement {
  std::string id;
  std::string operation_id;
  std::string item_id;
  std::string category;
  std::string label;
  // The amount needed, independent of the quantities in requests that name this requirement
  // through requirement_id.
  double quantity = 0;
  std::string priority;
  std::string staging_location_id;
  std::string notes;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const LogisticsRequirement&, const LogisticsRequirement&) = default;
};

}  // namespace corvalen::protocol

template <>
struct corvalen::json::Record<corvalen::protocol::LogisticsLocation> {
  using T = corvalen::protocol::LogisticsLocation;
  static constexpr std::string_view name = "LogisticsLocation";
  // `archived` sits at position 5, between two strings. Array-form input that omits an element
  // would shift later values onto rows of another JSON kind.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      required("kind", &T::kind),
      required("parentId", &T::parent_id),
      required("notes", &T::notes),
      required("archived", &T::archived),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::LogisticsItem> {
  using T = corvalen::protocol::LogisticsItem;
  static constexpr std::string_view name = "LogisticsItem";
  // `catalogEntityId` is the exception among these keys: an object without it is accepted and the
  // member is left empty. The other fifteen have to be present.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("definitionId", &T::definition_id),
      required("name", &T::name),
      required("category", &T::category),
      required("tracking", &T::tracking),
      required("unitLabel", &T::unit_label),
      required("ownerKind", &T::owner_kind),
      required("ownerId", &T::owner_id),
      required("availability", &T::availability),
      required("lowStock", &T::low_stock),
      required("notes", &T::notes),
      required("archived", &T::archived),
      defaulted("catalogEntityId", &T::catalog_entity_id),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::InventoryPosition> {
  using T = corvalen::protocol::InventoryPosition;
  static constexpr std::string_view name = "InventoryPosition";
  // There is no `createdAt` row, unlike in the location and item tables: `status` at 7 is followed
  // by `updatedAt` at 8 and `revision` at 9.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("itemId", &T::item_id),
      required("locationId", &T::location_id),
      required("custodianId", &T::custodian_id),
      required("quantity", &T::quantity),
      required("reserved", &T::reserved),
      required("checkedOut", &T::checked_out),
      required("status", &T::status),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::LogisticsRequest> {
  using T = corvalen::protocol::LogisticsRequest;
  static constexpr std::string_view name = "LogisticsRequest";
  // The decision keys are required even for a request nobody has decided yet, so the pages must
  // send `approvedQuantity`, `approverId` and `decisionNote` with neutral values such as 0 and an
  // empty string.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("operationId", &T::operation_id),
      required("requirementId", &T::requirement_id),
      required("kind", &T::kind),
      required("itemId", &T::item_id),
      required("category", &T::category),
      required("quantity", &T::quantity),
      required("neededBy", &T::needed_by),
      required("destinationLocationId", &T::destination_location_id),
      required("priority", &T::priority),
      required("notes", &T::notes),
      required("substitutesOk", &T::substitutes_ok),
      required("requesterId", &T::requester_id),
      required("status", &T::status),
      required("approvedQuantity", &T::approved_quantity),
      required("approverId", &T::approver_id),
      required("decisionNote", &T::decision_note),
      required("fulfillerId", &T::fulfiller_id),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::Reservation> {
  using T = corvalen::protocol::Reservation;
  static constexpr std::string_view name = "Reservation";
  // Four of the first rows are ids of the same type, at positions 0 to 3. Reordering them
  // compiles, yet would mix up request, position and item in the array form.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("requestId", &T::request_id),
      required("positionId", &T::position_id),
      required("itemId", &T::item_id),
      required("quantity", &T::quantity),
      required("destinationLocationId", &T::destination_location_id),
      required("assigneeId", &T::assignee_id),
      required("operationId", &T::operation_id),
      required("status", &T::status),
      required("expiresAt", &T::expires_at),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

// Declared before the table of Transfer, whose `lines` row is a list of this type, so that the
// specialisation is known before it could be needed.
template <>
struct corvalen::json::Record<corvalen::protocol::TransferLine> {
  using T = corvalen::protocol::TransferLine;
  static constexpr std::string_view name = "TransferLine";
  static constexpr auto fields = std::tuple{
      required("reservationId", &T::reservation_id),
      required("itemId", &T::item_id),
      required("quantity", &T::quantity),
      required("deliveredQuantity", &T::delivered_quantity),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::Transfer> {
  using T = corvalen::protocol::Transfer;
  static constexpr std::string_view name = "Transfer";
  // Two rows hold lists, `crewIds` at position 6 and `lines` at 11. Both must be present in an
  // object, though an empty list is enough.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("operationId", &T::operation_id),
      required("sourceLocationId", &T::source_location_id),
      required("destinationLocationId", &T::destination_location_id),
      required("carrierAssetId", &T::carrier_asset_id),
      required("carrierLabel", &T::carrier_label),
      required("crewIds", &T::crew_ids),
      required("escortUnitId", &T::escort_unit_id),
      required("status", &T::status),
      required("notes", &T::notes),
      required("eta", &T::eta),
      required("lines", &T::lines),
      required("createdBy", &T::created_by),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::LogisticsRequirement> {
  using T = corvalen::protocol::LogisticsRequirement;
  static constexpr std::string_view name = "LogisticsRequirement";
  // Twelve rows, all required: an object that leaves out `stagingLocationId` is rejected, while
  // one that sends it as an empty string is accepted.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("operationId", &T::operation_id),
      required("itemId", &T::item_id),
      required("category", &T::category),
      required("label", &T::label),
      required("quantity", &T::quantity),
      required("priority", &T::priority),
      required("stagingLocationId", &T::staging_location_id),
      required("notes", &T::notes),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};
