#pragma once

// Whether a device's press may go to the pages: the device's standing, its
// idempotency key, its rate limit, and that the action is still offered with
// the revision and sequence number the device saw. A repeated key for the same
// action is a replay, answered without performing again.

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "corvalen/actions/catalogue.hpp"
#include "corvalen/bridge/error.hpp"
#include "corvalen/bridge/params.hpp"
#include "corvalen/bridge/registry.hpp"

namespace corvalen::bridge {

inline constexpr std::size_t kMaxRecentKeys = 256;
inline constexpr std::size_t kMaxIdempotencyKeyChars = 128;

struct Admitted {
  actions::ActionDescriptor action;
};

struct Replayed {
  std::uint64_t seq = 0;
};

using AdmissionResult = std::variant<Admitted, Replayed, BridgeError>;

AdmissionResult admit_action_request(BridgeRegistry& registry, std::string_view device_id,
                                     const BridgeActionRequest& request,
                                     const std::vector<actions::ActionDescriptor>& offered,
                                     std::int64_t now_ms);

// Raises the registry's seq and remembers the key for the device, evicting the
// oldest performed press beyond 256. Returns the new seq.
std::uint64_t record_action(BridgeRegistry& registry, std::string_view device_id,
                            std::string_view idempotency_key, std::string_view action_id);

}  // namespace corvalen::bridge
