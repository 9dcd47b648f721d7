#pragma once

// What a device sees of the viewer's situation: which operation they are in,
// their transfer, current order, operational state and how many requests are
// open, with the actions they may press. Built from the published snapshot;
// the caller supplies the time, the link text and the sequence number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "corvalen/actions/catalogue.hpp"
#include "corvalen/json/json.hpp"
#include "corvalen/protocol/snapshot.hpp"

namespace corvalen::bridge {

struct BridgeContext {
  std::string operation_id;
  std::string operation_name;
  std::string operation_status;
  std::string transfer_id;
  std::string transfer_status;
  std::string order_id;
  std::string order_text;
  std::string order_receipt;
  std::string operational_state;
  std::uint32_t open_requests = 0;
  std::string link;

  friend bool operator==(const BridgeContext&, const BridgeContext&) = default;
};

struct ViewerState {
  BridgeContext context;
  actions::ActionsSnapshot actions;
  std::uint64_t seq = 0;
};

// The delta of a broadcast; a revocation notice carries neither context nor
// actions.
struct BridgeState {
  std::uint64_t seq = 0;
  std::optional<BridgeContext> context;
  std::optional<actions::ActionsSnapshot> actions;
  bool revoked = false;
};

ViewerState bridge_state_for_viewer(const protocol::OpsSnapshot& snapshot,
                                    std::string_view viewer_id, const actions::ActionsQuery& query,
                                    std::string_view generated_at, std::string_view link,
                                    std::uint64_t seq);

json::Value write_bridge_context_value(const BridgeContext& context);
json::Value write_viewer_state_value(const ViewerState& state);
json::Value write_bridge_state_value(const BridgeState& state);

}  // namespace corvalen::bridge
