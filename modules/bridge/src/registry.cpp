/*
 * Runs the life of a paired device on the registry value it is given. begin_pairing opens a
 * short-lived code, and complete_pairing trades that code for a device record and a credential
 * whose digest alone is stored. authenticate_device later checks the credential against the
 * digest, while pausing and revoking set flags that authentication or admission reads. The
 * functions change the registry in memory only; saving it is left to the caller.
 */
#include "corvalen/bridge/registry.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "corvalen/bridge/time_text.hpp"
#include "corvalen/protocol/identifiers.hpp"
#include "corvalen/protocol/sha256.hpp"
#include "corvalen/protocol/unicode.hpp"

namespace corvalen::bridge {
namespace {

// The scopes a pairing may grant; begin_pairing refuses a list holding anything else.
constexpr std::array<std::string_view, 6> kScopes{"action:order",    "action:comms",
                                                  "action:request",  "action:logistics",
                                                  "overlay:control", "state:read:operation"};
constexpr std::array<std::string_view, 8> kDeviceKinds{
    "phone", "tablet", "custom", "overlay", "simulator", "gameglass", "steamdeck", "streamdeck"};

BridgeError error(BridgeErrorKind kind, std::string message) {
  return BridgeError::make(kind, std::move(message));
}

// A random version-4 UUID from the operating system's secure source.
protocol::Uuid new_uuid_v4() {
  protocol::Uuid u{};
  protocol::fill_random(u.data(), u.size());
  // The top four bits of byte 6 hold the version and the top two of byte 8 the variant: 0xAB
  // becomes 0x4B in byte 6, and 0xFF becomes 0xBF in byte 8. The other 122 bits stay random.
  u[6] = static_cast<std::uint8_t>((u[6] & 0x0F) | 0x40);
  u[8] = static_cast<std::uint8_t>((u[8] & 0x3F) | 0x80);
  return u;
}

// Writes the 16 bytes as 32 digits without dashes, high half first, so 0x4B gives "4b".
std::string hex32(const protocol::Uuid& u) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (auto b : u) {
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

std::string draw_code() {
  const auto u = new_uuid_v4();
  // Bytes 0 to 3 are free of the version and variant bits, so the whole 32-bit number is random.
  // Shifting them together gives the same result on hosts of either byte order.
  const std::uint32_t n =
      static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
      (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
  return pairing_code_from(n);
}

}  // namespace

bool is_bridge_scope(std::string_view scope) {
  return std::ranges::find(kScopes, scope) != kScopes.end();
}

bool is_device_kind(std::string_view kind) {
  return std::ranges::find(kDeviceKinds, kind) != kDeviceKinds.end();
}

std::string pairing_code_from(std::uint32_t drawn) {
  char buf[8];
  // Zero padding keeps the length fixed: 4000000123 leaves 123 and gives "000123". The buffer has
  // room for six digits and the terminator.
  std::snprintf(buf, sizeof buf, "%06u", static_cast<unsigned>(drawn % 1000000u));
  return buf;
}

std::string sha256_hex(std::string_view text) {
  return protocol::sha256_hex(text);
}

// The loop gathers differing bits instead of stopping at the first one, so its length does not
// tell how much of a guess matched. Only a difference in size returns early; authenticate_device
// passes digests, whose size is no secret.
bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The pointer leads into the devices vector, so adding or erasing a device may leave it dangling.
// Use it before such a change and do not keep it.
DeviceRecord* find_device(BridgeRegistry& registry, std::string_view device_id) {
  for (auto& d : registry.devices)
    if (d.device.device_id == device_id) return &d;
  return nullptr;
}

// A pairing is already expired at the exact millisecond of expires_ms, the same rule
// complete_pairing applies.
void prune_expired_pairings(BridgeRegistry& registry, std::int64_t now) {
  std::erase_if(registry.pending, [&](const PendingPairing& p) { return now >= p.expires_ms; });
}

std::expected<PairingTicket, BridgeError> begin_pairing(BridgeRegistry& registry,
                                                        const std::vector<std::string>& scopes,
                                                        std::string_view endpoint,
                                                        std::int64_t now) {
  // The empty list needs its own test, since all_of holds for it and a device without scopes would
  // be paired.
  if (scopes.empty() || !std::ranges::all_of(scopes, is_bridge_scope))
    return std::unexpected(error(BridgeErrorKind::BadRequest, "unknown scope"));
  prune_expired_pairings(registry, now);
  std::string code;
  // complete_pairing finds a pairing by its code alone, so two open ones must not share a code.
  // Expired entries were pruned above and do not block theirs.
  do {
    code = draw_code();
  } while (std::ranges::any_of(registry.pending,
                               [&](const PendingPairing& p) { return p.code == code; }));
  const std::int64_t expires = now + kPairingLifetimeMs;
  registry.pending.push_back({code, scopes, now, expires});
  // A fresh code gives the viewer a fresh allowance of wrong entries.
  registry.wrong_codes = 0;
  return PairingTicket{code, scopes, format_unix_ms(expires), std::string(endpoint)};
}

// Trades an open code for a new device. The kind and label are checked before the code is looked
// up, so a request refused for either neither uses up the code nor counts as a wrong guess.
std::expected<BridgePairResult, BridgeError> complete_pairing(BridgeRegistry& registry,
                                                              std::string_view code,
                                                              std::string_view label,
                                                              std::string_view device_kind,
                                                              std::int64_t now) {
  if (!is_device_kind(device_kind))
    return std::unexpected(error(BridgeErrorKind::BadRequest, "unknown device kind"));
  // The trimmed view points into the caller's label and is copied only when the device is built.
  // Length is counted in code points after trimming, so a label of white space alone is refused.
  const std::string_view trimmed = protocol::trim_white_space(label);
  const std::size_t length = protocol::count_code_points(trimmed);
  if (length < 1 || length > 64)
    return std::unexpected(error(BridgeErrorKind::BadRequest, "label must be 1–64 characters"));

  auto it = std::ranges::find_if(registry.pending,
                                 [&](const PendingPairing& p) { return p.code == code; });
  // With the limit at 5, the fifth wrong code since the last begin_pairing clears the list, and
  // even a right code is then answered as unknown until a new pairing is begun.
  if (it == registry.pending.end()) {
    // Guessing: after too many wrong codes no open pairing can be won any more.
    if (++registry.wrong_codes >= kMaxWrongPairingCodes) registry.pending.clear();
    return std::unexpected(error(BridgeErrorKind::Gone, "pairing code unknown or already used"));
  }
  // The entry is taken out before the expiry test, so a code works once at most and an expired one
  // is removed as well. It is moved to a local first because erasing invalidates the iterator.
  const PendingPairing pairing = std::move(*it);
  registry.pending.erase(it);
  if (now >= pairing.expires_ms)
    return std::unexpected(error(BridgeErrorKind::Gone, "pairing code expired"));

  // Two random UUIDs make 64 hex digits. The plain credential leaves only in the result below and
  // cannot be recovered from the registry, so a device that loses it has to pair again.
  const std::string credential = hex32(new_uuid_v4()) + hex32(new_uuid_v4());
  const std::string stamp = format_unix_ms(now);
  BridgeDevice device{
      .device_id = "dev_" + hex32(protocol::new_uuid_v7()),
      .label = std::string(trimmed),
      .device_kind = std::string(device_kind),
      .scopes = pairing.scopes,
      .paired_at = stamp,
      .last_seen_at = stamp,
  };
  // The overlay pairs afresh on every start after revoking its predecessor;
  // dropping the revoked ones keeps the file from growing with each start.
  if (device.device_kind == "overlay") {
    // Overlay records that are not revoked stay, as do revoked devices of other kinds.
    std::erase_if(registry.devices, [](const DeviceRecord& r) {
      return r.device.device_kind == "overlay" && r.device.revoked;
    });
  }
  // The bucket starts full and dated now, so a new device can send ten requests at once before the
  // refill rate limits it.
  registry.devices.push_back({device, sha256_hex(credential), TokenBucket{10, 5, 10.0, now}, {}});
  return BridgePairResult{std::move(device), credential};
}

// The credential is checked before the revoked flag, so only a holder of the right credential
// learns that the device was revoked. A paused device still authenticates; admission is where it
// is refused. Success updates the last-seen time and returns a copy of the device.
std::expected<BridgeDevice, BridgeError> authenticate_device(BridgeRegistry& registry,
                                                             std::string_view device_id,
                                                             std::string_view credential,
                                                             std::int64_t now) {
  DeviceRecord* record = find_device(registry, device_id);
  if (!record) return std::unexpected(error(BridgeErrorKind::Unauthorized, "unknown device"));
  if (!constant_time_equal(sha256_hex(credential), record->credential_digest))
    return std::unexpected(error(BridgeErrorKind::Unauthorized, "bad credential"));
  if (record->device.revoked)
    return std::unexpected(error(BridgeErrorKind::Unauthorized, "device revoked"));
  record->device.last_seen_at = format_unix_ms(now);
  return record->device;
}

// Takes effect at the device's next action request; false means no device has this id.
bool set_device_paused(BridgeRegistry& registry, std::string_view device_id, bool paused) {
  DeviceRecord* record = find_device(registry, device_id);
  if (!record) return false;
  record->device.paused = paused;
  return true;
}

// The record is kept with its flag set, so later attempts are told "device revoked" rather than
// "unknown device". Revoking twice is harmless and returns true again.
bool revoke_device(BridgeRegistry& registry, std::string_view device_id) {
  DeviceRecord* record = find_device(registry, device_id);
  if (!record) return false;
  record->device.revoked = true;
  return true;
}

// Paused and revoked devices are listed too, with their flags; digests, buckets and recent keys
// stay behind.
std::vector<BridgeDevice> list_bridge_devices(const BridgeRegistry& registry) {
  std::vector<BridgeDevice> out;
  out.reserve(registry.devices.size());
  for (const auto& d : registry.devices) out.push_back(d.device);
  return out;
}

// The keys are listed here in byte order by hand, so a new one must go in its sorted place:
// "deviceId" comes before "deviceKind" because 'I' sorts before 'K'. The Record in the header
// keeps a different order for the file.
json::Value write_bridge_device_value(const BridgeDevice& d) {
  json::Value::Array scopes(d.scopes.begin(), d.scopes.end());
  return json::Value::object({
      {"deviceId", d.device_id},
      {"deviceKind", d.device_kind},
      {"label", d.label},
      {"lastSeenAt", d.last_seen_at},
      {"pairedAt", d.paired_at},
      {"paused", d.paused},
      {"revoked", d.revoked},
      {"scopes", json::Value(std::move(scopes))},
  });
}

}  // namespace corvalen::bridge
