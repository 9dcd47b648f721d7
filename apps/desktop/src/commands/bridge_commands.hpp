#pragma once
// The device bridge's commands: each decodes its arguments (the dispatcher)
// and calls one operation of the process's bridge, which the host supplies;
// a failure's message is the page's rejection text.
#include <corvalen/bridge-listener/service.hpp>
#include <corvalen/protocol/snapshot.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

// The `snapshot` argument of `bridge_publish_state`, read by the snapshot's own
// reader, whose rejection text is already the command layer's.
struct SnapshotArgument {
  protocol::OpsSnapshot snapshot;
};

template <class P>
requires std::same_as<Plain<P>, SnapshotArgument>
struct Argument<P> {
  using Held = SnapshotArgument;
  static Held decode(ArgumentState& state, std::string_view) {
    if (state.failure) return {};
    auto read = std::visit([](const auto& args) { return protocol::read_snapshot_argument(args); },
                           state.call.args);
    if (!read) {
      state.failure = std::move(read.error().message);
      return {};
    }
    return {std::move(*read)};
  }
  static Held&& pass(Held& held) { return std::move(held); }
};

Result<std::string> bridge_start(bridge::BridgeService& bridge, std::optional<std::uint16_t> port);
json::Value bridge_status(bridge::BridgeService& bridge);
Result<std::vector<bridge::BridgeDevice>> bridge_devices(bridge::BridgeService& bridge);
Result<bool> bridge_pause(bridge::BridgeService& bridge, std::string device_id, bool paused);
Result<bool> bridge_revoke(bridge::BridgeService& bridge, std::string device_id);
Result<bridge::PairingTicket> bridge_pairing_code(bridge::BridgeService& bridge,
                                                  std::vector<std::string> scopes);
Result<void> bridge_publish_state(bridge::BridgeService& bridge, SnapshotArgument snapshot,
                                  std::string viewer_id, std::string link);
Result<void> bridge_action_result(bridge::BridgeService& bridge, std::string ticket, bool ok,
                                  std::string message, std::optional<std::int32_t> code,
                                  std::optional<std::string> kind);

}  // namespace corvalen::desktop::commands

template <>
struct corvalen::json::Shape<corvalen::desktop::commands::SnapshotArgument> {
  static Value of(ShapeBook& book) { return shape_of<corvalen::protocol::OpsSnapshot>(book); }
};
