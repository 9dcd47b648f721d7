#pragma once

// What the bridge writes on a device's connection: one compact JSON text per
// message, replies {id, kind "res", payload, v} and events {kind "event",
// payload, seq, stream "bridge", v}, keys in byte order at every depth. And
// how a device's request text is read into id, method and params.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "corvalen/actions/catalogue.hpp"
#include "corvalen/bridge/error.hpp"
#include "corvalen/bridge/registry.hpp"
#include "corvalen/json/json.hpp"

namespace corvalen::bridge {

std::string build_bridge_envelope(std::string_view kind, std::optional<std::string_view> id,
                                  std::optional<std::string_view> stream,
                                  std::optional<std::uint64_t> seq, json::Value payload);

std::string reply_result(std::string_view id, json::Value result);
std::string reply_error(std::string_view id, std::int32_t code, std::string_view message,
                        std::optional<std::string_view> kind = std::nullopt);
// The code from the kind table, "stale" for Conflict.
std::string reply_bridge_error(std::string_view id, const BridgeError& error);
// An event frame on the bridge stream.
std::string bridge_event(std::uint64_t seq, json::Value payload);

struct BridgeRequest {
  std::string id;      // "" unless a JSON string
  std::string method;  // "" unless payload.method is a JSON string
  json::Value params;  // null when absent
};

// The request in one message, or none when the text is not one JSON value
// (nesting of 128 levels or more counts as not JSON).
std::optional<BridgeRequest> read_bridge_request(std::string_view text);

inline constexpr std::uint16_t kBridgeProtocol = 1;
inline constexpr std::string_view kBridgeVersion = "0.3.1";

json::Value hello_value(bool lan_mode);
json::Value pair_result_value(const BridgePairResult& result);
json::Value auth_result_value(const BridgeDevice& device, std::uint64_t seq);
json::Value ping_value(std::uint64_t seq);
// The outcome of a press: "performed" with the action, or "replayed" with null.
json::Value action_outcome_value(std::string_view action_id, std::string_view outcome,
                                 const actions::ActionDescriptor* action, std::uint64_t seq);

}  // namespace corvalen::bridge
