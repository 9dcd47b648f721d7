#pragma once

// The action catalogue: from the published operations snapshot, the sorted list
// of actions one viewer may press now, each with its label, the server call
// that performs it, the revision it was computed from and the scope a device
// needs. A pure computation: no clock, no state, no input or output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/json/json.hpp"
#include "corvalen/protocol/snapshot.hpp"

namespace corvalen::actions {

// A reference into the pages' message catalogue.
struct DockLabel {
  std::string key;
  json::Value args = json::Value(json::Value::Object{});

  friend bool operator==(const DockLabel&, const DockLabel&) = default;
};

// The community-server call that performs an action.
struct ActionRpc {
  std::string method;
  json::Value params;

  friend bool operator==(const ActionRpc&, const ActionRpc&) = default;
};

// An optional filter; an empty field matches everything.
struct ActionsQuery {
  std::string operation_id;
  std::string target_type;
  std::string target_id;

  friend bool operator==(const ActionsQuery&, const ActionsQuery&) = default;
};

struct ActionDescriptor {
  std::string id;
  std::string domain;
  std::string verb;
  DockLabel label;
  std::optional<DockLabel> detail;
  std::string icon;
  std::string group;
  std::int64_t weight = 0;
  std::string target_type;
  std::string target_id;
  std::string operation_id;
  ActionRpc rpc;
  std::uint64_t expected_revision = 0;
  bool consequential = false;
  std::string scope;
  json::Value meta = json::Value(json::Value::Object{});

  friend bool operator==(const ActionDescriptor&, const ActionDescriptor&) = default;
};

struct ActionsSnapshot {
  std::string generated_at;
  std::uint64_t ops_seq = 0;
  std::string viewer_id;
  ActionsQuery query;
  std::vector<ActionDescriptor> actions;

  friend bool operator==(const ActionsSnapshot&, const ActionsSnapshot&) = default;
};

ActionsSnapshot build_actions_snapshot(const protocol::OpsSnapshot& snapshot,
                                       const ActionsQuery& query, std::string_view viewer_id,
                                       std::string_view generated_at);

struct DescriptorArgs {
  std::string_view domain;
  std::string_view verb;
  std::string_view target_type;
  std::string_view target_id;
  std::string_view operation_id;
  std::string_view label_key;
  std::string_view group;
  std::int64_t weight = 0;
  ActionRpc rpc;
  std::uint64_t expected_revision = 0;
  bool consequential = false;
  std::string_view scope;
};

// id = domain:verb:targetId, an empty-args label, no detail, no icon, no meta.
ActionDescriptor build_action_descriptor(DescriptorArgs args);

// The action with meta member `key` set to the text `value`.
ActionDescriptor with_action_meta(ActionDescriptor action, std::string_view key,
                                  std::string_view value);

// Whether `a` sorts before `b`: group rank (primary, secondary, anything else),
// then weight, then id by bytes.
bool compare_actions(const ActionDescriptor& a, const ActionDescriptor& b);

// JSON values with every member present and keys in byte order.
json::Value write_dock_label_value(const DockLabel& label);
json::Value write_action_rpc_value(const ActionRpc& rpc);
json::Value write_actions_query_value(const ActionsQuery& query);
json::Value write_action_value(const ActionDescriptor& action);
json::Value write_actions_snapshot_value(const ActionsSnapshot& snapshot);

}  // namespace corvalen::actions
