#pragma once

// The error of every registry and admission operation. Its kind picks the code
// a device is answered with, so it stays a kind of its own rather than the
// program's general error: the wire needs seven codes where the general error
// has no "gone" or "rate limited".

#include <cstdint>
#include <string>

namespace corvalen::bridge {

enum class BridgeErrorKind : std::uint8_t {
  BadRequest,       // 400
  Unauthorized,     // 401
  Forbidden,        // 403
  Conflict,         // 409, sent with the error kind "stale"
  Gone,             // 410
  UpgradeRequired,  // 426
  RateLimited,      // 429
};

struct BridgeError {
  BridgeErrorKind kind = BridgeErrorKind::BadRequest;
  std::string message;              // every kind but RateLimited
  std::int64_t retry_after_ms = 0;  // RateLimited only

  static BridgeError make(BridgeErrorKind kind, std::string message) {
    return BridgeError{kind, std::move(message), 0};
  }
  static BridgeError rate_limited(std::int64_t retry_after_ms) {
    return BridgeError{BridgeErrorKind::RateLimited, {}, retry_after_ms};
  }

  friend bool operator==(const BridgeError&, const BridgeError&) = default;
};

// The reply code of a kind: 400, 401, 403, 409, 410, 426 or 429.
int bridge_error_code(BridgeErrorKind kind);

// "rate limited; retry after N ms" for RateLimited, else the message.
std::string bridge_error_message(const BridgeError& error);

}  // namespace corvalen::bridge
