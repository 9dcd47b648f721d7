/*
 * Turns a bridge error into the numeric code and the text a device is answered with.
 */
#include "corvalen/bridge/error.hpp"

#include <array>

namespace corvalen::bridge {

int bridge_error_code(BridgeErrorKind kind) {
  // Indexed by the enumerator's value, so the order must follow the enum: Conflict is 3 and gives
  // 409.
  static constexpr std::array<int, 7> kCodes{400, 401, 403, 409, 410, 426, 429};
  return kCodes[static_cast<std::size_t>(kind)];
}

std::string bridge_error_message(const BridgeError& error) {
  if (error.kind == BridgeErrorKind::RateLimited)
    return "rate limited; retry after " + std::to_string(error.retry_after_ms) + " ms";
  return error.message;
}

}  // namespace corvalen::bridge
