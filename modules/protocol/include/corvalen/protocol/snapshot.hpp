#pragma once

// The operations snapshot: the read-only picture of the organisation's operations
// that the pages publish with `bridge_publish_state` and the device bridge keeps
// whole. It is read from the call's parsed arguments, as a JSON object (by key) or
// a JSON array (by position); the first failure anywhere, however deep, rejects
// the whole snapshot with that failure's text, and nothing of it is kept.

#include <corvalen/base/error.hpp>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "corvalen/json/json.hpp"
#include "corvalen/protocol/snapshot_core.hpp"
#include "corvalen/protocol/snapshot_logistics.hpp"
#include "corvalen/protocol/snapshot_orders.hpp"

namespace corvalen::protocol {

struct OpsSnapshot {
  std::uint64_t seq = 0;  // taken as the pages send it, never compared here
  std::vector<Operation> operations;
  std::vector<Unit> units;
  std::vector<Participation> participations;
  std::vector<Mission> missions;
  std::vector<AssetDefinition> asset_definitions;
  std::vector<Order> orders;
  std::vector<TacticalRequest> requests;
  std::vector<CommsGroup> comms_groups;
  std::vector<Qualification> qualifications;
  std::vector<MemberQualification> member_qualifications;
  std::vector<EventAsset> event_assets;
  std::vector<LogisticsLocation> locations;
  std::vector<LogisticsItem> items;
  std::vector<InventoryPosition> positions;
  std::vector<LogisticsRequest> log_requests;
  std::vector<Reservation> reservations;
  std::vector<Transfer> transfers;
  std::vector<LogisticsRequirement> requirements;
  std::vector<RoomTemplate> room_templates;
  std::vector<LifecycleEntry> lifecycle;

  friend bool operator==(const OpsSnapshot&, const OpsSnapshot&) = default;
};

// Reads the `snapshot` argument of a `bridge_publish_state` call from the call's
// parsed arguments. The error is the whole rejection text for the page, already
// in the command layer's form "invalid args `snapshot` for command
// `bridge_publish_state`: …", so the dispatcher passes it on unchanged.
Result<OpsSnapshot> read_snapshot_argument(const json::Value& args);

// The same for a call whose arguments came as raw bytes instead of JSON: always
// rejected, since a snapshot can only be JSON.
Result<OpsSnapshot> read_snapshot_argument(std::span<const std::uint8_t> raw_bytes);

// An independent deep copy. The bridge takes one under its state lock and builds
// the change event for devices from it after releasing the lock.
OpsSnapshot clone_ops_snapshot(const OpsSnapshot& snapshot);

}  // namespace corvalen::protocol

template <>
struct corvalen::json::Record<corvalen::protocol::OpsSnapshot> {
  using T = corvalen::protocol::OpsSnapshot;
  static constexpr std::string_view name = "OpsSnapshot";
  static constexpr auto fields = std::tuple{
      required("seq", &T::seq),
      required("operations", &T::operations),
      required("units", &T::units),
      required("participations", &T::participations),
      required("missions", &T::missions),
      required("assetDefinitions", &T::asset_definitions),
      defaulted("orders", &T::orders),
      defaulted("requests", &T::requests),
      defaulted("commsGroups", &T::comms_groups),
      defaulted("qualifications", &T::qualifications),
      defaulted("memberQualifications", &T::member_qualifications),
      defaulted("eventAssets", &T::event_assets),
      defaulted("locations", &T::locations),
      defaulted("items", &T::items),
      defaulted("positions", &T::positions),
      defaulted("logRequests", &T::log_requests),
      defaulted("reservations", &T::reservations),
      defaulted("transfers", &T::transfers),
      defaulted("requirements", &T::requirements),
      defaulted("roomTemplates", &T::room_templates),
      defaulted("lifecycle", &T::lifecycle),
  };
};
