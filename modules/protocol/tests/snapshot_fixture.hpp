#pragma once

// The hand-written snapshot shared by the snapshot tests (snapshot_full.json):
// every list holds one record as an object and the same record as an array, and
// so do the lists inside records. A record's fixtures are taken from it: its
// object form, and its array form as written by hand in field order.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/protocol/snapshot.hpp"

namespace snapshot_test {

namespace json = corvalen::json;
namespace protocol = corvalen::protocol;

inline std::string read_test_file(std::string_view name) {
  auto path = std::filesystem::path(CORVALEN_PROTOCOL_TESTS_DIR) / name;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline const json::Value& full_snapshot() {
  static const json::Value value = [] {
    auto parsed = json::parse(read_test_file("snapshot_full.json"));
    if (!parsed) return json::Value("unreadable snapshot_full.json: " + parsed.error().message);
    return std::move(*parsed);
  }();
  return value;
}

// The root's keys in field order, written out here rather than taken from the
// field table, so that the array form built from them checks the table's order.
inline constexpr std::array<std::string_view, 21> kRootKeys = {"seq",
                                                               "operations",
                                                               "units",
                                                               "participations",
                                                               "missions",
                                                               "assetDefinitions",
                                                               "orders",
                                                               "requests",
                                                               "commsGroups",
                                                               "qualifications",
                                                               "memberQualifications",
                                                               "eventAssets",
                                                               "locations",
                                                               "items",
                                                               "positions",
                                                               "logRequests",
                                                               "reservations",
                                                               "transfers",
                                                               "requirements",
                                                               "roomTemplates",
                                                               "lifecycle"};

// Where each record's object form stands in the full snapshot; its array form is
// the next element of the same list.
inline const std::map<std::string_view, std::vector<std::string_view>>& fixture_paths() {
  static const std::map<std::string_view, std::vector<std::string_view>> paths = {
      {"Operation", {"operations"}},
      {"Unit", {"units"}},
      {"Participation", {"participations"}},
      {"Mission", {"missions"}},
      {"MissionMember", {"missions", "members"}},
      {"AssetDefinition", {"assetDefinitions"}},
      {"Order", {"orders"}},
      {"OrderReceipt", {"orders", "receipts"}},
      {"TacticalRequest", {"requests"}},
      {"CommsGroup", {"commsGroups"}},
      {"Qualification", {"qualifications"}},
      {"MemberQualification", {"memberQualifications"}},
      {"EventAsset", {"eventAssets"}},
      {"CrewStation", {"eventAssets", "crew"}},
      {"LogisticsLocation", {"locations"}},
      {"LogisticsItem", {"items"}},
      {"InventoryPosition", {"positions"}},
      {"LogisticsRequest", {"logRequests"}},
      {"Reservation", {"reservations"}},
      {"Transfer", {"transfers"}},
      {"TransferLine", {"transfers", "lines"}},
      {"LogisticsRequirement", {"requirements"}},
      {"RoomTemplate", {"roomTemplates"}},
      {"LifecycleEntry", {"lifecycle"}},
  };
  return paths;
}

// The list that holds the record's two forms: [object, array].
inline const json::Value::Array& fixture_list(std::string_view record) {
  const json::Value* at = &full_snapshot();
  const auto& path = fixture_paths().at(record);
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) at = &at->as_array()[0];  // nested lists: those of the first (object) element
    at = at->find(path[i]);
  }
  return at->as_array();
}

inline json::Value object_fixture(std::string_view record) {
  if (record == "OpsSnapshot") return full_snapshot();
  return fixture_list(record)[0];
}

inline json::Value array_fixture(std::string_view record) {
  if (record == "OpsSnapshot") {
    json::Value::Array items;
    for (auto key : kRootKeys) items.push_back(*full_snapshot().find(key));
    return json::Value(std::move(items));
  }
  return fixture_list(record)[1];
}

// Every record type of the snapshot, the root included.
using AllRecords = ::testing::Types<
    protocol::OpsSnapshot, protocol::Operation, protocol::Unit, protocol::Participation,
    protocol::Mission, protocol::MissionMember, protocol::AssetDefinition, protocol::CrewStation,
    protocol::EventAsset, protocol::Order, protocol::OrderReceipt, protocol::TacticalRequest,
    protocol::CommsGroup, protocol::RoomTemplate, protocol::LifecycleEntry, protocol::Qualification,
    protocol::MemberQualification, protocol::LogisticsLocation, protocol::LogisticsItem,
    protocol::InventoryPosition, protocol::LogisticsRequest, protocol::Reservation,
    protocol::Transfer, protocol::TransferLine, protocol::LogisticsRequirement>;

}  // namespace snapshot_test
