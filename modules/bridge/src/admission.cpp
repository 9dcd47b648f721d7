/*
 * Decides whether a device's action request may be performed, and remembers the ones that were.
 * admit_action_request checks the device, then the idempotency key, then the rate limit, and last
 * the request against the offered actions; it answers with an admission, a replay or an error.
 * Admission does not advance the sequence counter or store the key. The caller does that through
 * record_action, and a later admission then recognises a repeat by the stored key.
 */
#include "corvalen/bridge/admission.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "corvalen/bridge/time_text.hpp"
#include "corvalen/protocol/unicode.hpp"

namespace corvalen::bridge {
namespace {

BridgeError admission_error(BridgeErrorKind kind, std::string message) {
  return BridgeError::make(kind, std::move(message));
}

// Milliseconds until the bucket holds one whole token, rounded up so that a device waiting that
// long is not short. With 0.5 tokens and a refill of 5 per second the wait is 0.5 / 5 * 1000 = 100
// ms.
std::int64_t retry_after(double tokens, std::uint32_t refill_per_s) {
  const double wait = std::ceil((1.0 - tokens) / refill_per_s * 1000.0);
  if (std::isnan(wait)) return 0;
  // The literal is 2^63 as a double, the first value that does not fit; converting it or an
  // infinity, as a refill rate of 0 gives, would be undefined behaviour.
  if (wait >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(wait);
}

}  // namespace

AdmissionResult admit_action_request(BridgeRegistry& registry, std::string_view device_id,
                                     const BridgeActionRequest& request,
                                     const std::vector<actions::ActionDescriptor>& offered,
                                     std::int64_t now) {
  DeviceRecord* record = find_device(registry, device_id);
  if (!record) return admission_error(BridgeErrorKind::Unauthorized, "unknown device");
  if (record->device.revoked)
    return admission_error(BridgeErrorKind::Unauthorized, "device revoked");
  if (record->device.paused) return admission_error(BridgeErrorKind::Forbidden, "device paused");

  // The limit counts code points, not bytes, so a key in a non-Latin script gets the same length
  // as an ASCII one.
  const std::size_t key_chars = protocol::count_code_points(request.idempotency_key);
  if (key_chars < 1 || key_chars > kMaxIdempotencyKeyChars)
    return admission_error(BridgeErrorKind::BadRequest, "idempotencyKey required (≤ 128 chars)");

  // Replays are answered before the bucket is touched and before the revision checks. A device
  // repeating a press whose answer it lost therefore pays no token and is not refused because the
  // action has since changed.
  if (auto it = record->recent_keys.find(request.idempotency_key);
      it != record->recent_keys.end()) {
    if (it->second.action_id == request.action_id) return Replayed{it->second.seq};
    return admission_error(BridgeErrorKind::BadRequest,
                           "idempotencyKey reused for a different action");
  }

  TokenBucket& b = record->bucket;
  // Stays 0 when the clock has stood still or gone back, so the refill is never negative.
  std::int64_t elapsed = 0;
  if (now > b.updated_ms) {
    // A difference beyond the 64-bit range only means "long ago".
    const auto diff = static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(b.updated_ms);
    elapsed = diff > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                  ? std::numeric_limits<std::int64_t>::max()
                  : static_cast<std::int64_t>(diff);
  }
  // Fractions of a token are kept between requests. With 3 tokens, 400 ms at 5 per second adds 2
  // and gives 5; with 9 tokens the sum of 11 is cut to a capacity of 10.
  b.tokens = std::min(static_cast<double>(elapsed) / 1000.0 * b.refill_per_s + b.tokens,
                      static_cast<double>(b.capacity));
  b.updated_ms = now;
  // Written as a negation so that a NaN token count is refused too.
  if (!(b.tokens >= 1.0)) return BridgeError::rate_limited(retry_after(b.tokens, b.refill_per_s));
  // The token is spent before the checks below, so a request they refuse still counts against the
  // rate limit.
  b.tokens -= 1.0;

  auto action = std::ranges::find_if(
      offered, [&](const actions::ActionDescriptor& a) { return a.id == request.action_id; });
  if (action == offered.end())
    return admission_error(
        BridgeErrorKind::Conflict,
        "action " + request.action_id + " is not available at seq " + std::to_string(registry.seq));
  if (std::ranges::find(record->device.scopes, action->scope) == record->device.scopes.end())
    return admission_error(BridgeErrorKind::Forbidden, "scope " + action->scope + " not granted");
  if (action->expected_revision != request.expected_revision)
    return admission_error(BridgeErrorKind::Conflict,
                           "revision moved: expected " + std::to_string(request.expected_revision) +
                               " is now " + std::to_string(action->expected_revision));
  // The counter only grows while a registry is in use, so a larger number cannot have come from
  // its current state. An older number is accepted, because the revision check above already
  // covers staleness.
  if (request.seq > registry.seq)
    return admission_error(BridgeErrorKind::Conflict, "client seq is ahead of the bridge");

  record->device.last_seen_at = format_unix_ms(now);
  return Admitted{*action};
}

// Call this after an admitted action was performed, under the same registry lock. The counter
// advances even when the device is no longer found, so the returned number is still a new one.
std::uint64_t record_action(BridgeRegistry& registry, std::string_view device_id,
                            std::string_view idempotency_key, std::string_view action_id) {
  const std::uint64_t seq = ++registry.seq;
  DeviceRecord* record = find_device(registry, device_id);
  if (!record) return seq;
  auto& keys = record->recent_keys;
  // Evicting before the insert keeps the map at no more than kMaxRecentKeys entries. A key that
  // has been evicted is no longer recognised as a replay.
  if (keys.size() >= kMaxRecentKeys) {
    // The oldest performed press goes; map order breaks ties between equal seqs.
    auto oldest = std::ranges::min_element(
        keys, [](const auto& a, const auto& b) { return a.second.seq < b.second.seq; });
    keys.erase(oldest);
  }
  keys.insert_or_assign(std::string(idempotency_key), RecentKey{std::string(action_id), seq});
  return seq;
}

}  // namespace corvalen::bridge
