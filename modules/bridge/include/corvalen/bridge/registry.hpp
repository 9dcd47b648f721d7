#pragma once

// The device registry: the open pairings, the paired devices (each with the
// digest of its credential, its rate-limit bucket and its recent idempotency
// keys) and the bridge's one sequence counter. A plain value: the caller holds
// the bridge state lock around every operation and passes the time in.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/bridge/error.hpp"
#include "corvalen/json/json.hpp"

namespace corvalen::bridge {

inline constexpr std::int64_t kPairingLifetimeMs = 120000;
// Wrong codes tolerated since the last code was issued; the next wrong one voids
// every open pairing, so six digits cannot be walked through.
inline constexpr int kMaxWrongPairingCodes = 5;

struct PendingPairing {
  std::string code;
  std::vector<std::string> scopes;
  std::int64_t created_ms = 0;
  std::int64_t expires_ms = 0;

  friend bool operator==(const PendingPairing&, const PendingPairing&) = default;
};

struct TokenBucket {
  std::uint32_t capacity = 10;
  std::uint32_t refill_per_s = 5;
  double tokens = 10.0;
  std::int64_t updated_ms = 0;

  friend bool operator==(const TokenBucket&, const TokenBucket&) = default;
};

struct BridgeDevice {
  std::string device_id;
  std::string label;
  std::string device_kind;
  std::vector<std::string> scopes;
  std::string paired_at;
  std::string last_seen_at;
  bool revoked = false;
  bool paused = false;

  friend bool operator==(const BridgeDevice&, const BridgeDevice&) = default;
};

// What an idempotency key was used for.
struct RecentKey {
  std::string action_id;
  std::uint64_t seq = 0;

  friend bool operator==(const RecentKey&, const RecentKey&) = default;
};

struct DeviceRecord {
  BridgeDevice device;
  std::string credential_digest;
  TokenBucket bucket;
  std::map<std::string, RecentKey> recent_keys;

  friend bool operator==(const DeviceRecord&, const DeviceRecord&) = default;
};

struct BridgeRegistry {
  std::vector<PendingPairing> pending;
  std::vector<DeviceRecord> devices;
  std::uint64_t seq = 0;
  // Wrong codes named since the last code was issued. Kept in memory only.
  int wrong_codes = 0;

  friend bool operator==(const BridgeRegistry& a, const BridgeRegistry& b) {
    return a.pending == b.pending && a.devices == b.devices && a.seq == b.seq;
  }
};

struct PairingTicket {
  std::string code;
  std::vector<std::string> scopes;
  std::string expires_at;
  std::string endpoint;
};

struct BridgePairResult {
  BridgeDevice device;
  std::string credential;
};

bool is_bridge_scope(std::string_view scope);
bool is_device_kind(std::string_view kind);

std::expected<PairingTicket, BridgeError> begin_pairing(BridgeRegistry& registry,
                                                        const std::vector<std::string>& scopes,
                                                        std::string_view endpoint,
                                                        std::int64_t now_ms);
std::expected<BridgePairResult, BridgeError> complete_pairing(BridgeRegistry& registry,
                                                              std::string_view code,
                                                              std::string_view label,
                                                              std::string_view device_kind,
                                                              std::int64_t now_ms);
std::expected<BridgeDevice, BridgeError> authenticate_device(BridgeRegistry& registry,
                                                             std::string_view device_id,
                                                             std::string_view credential,
                                                             std::int64_t now_ms);
bool set_device_paused(BridgeRegistry& registry, std::string_view device_id, bool paused);
bool revoke_device(BridgeRegistry& registry, std::string_view device_id);
std::vector<BridgeDevice> list_bridge_devices(const BridgeRegistry& registry);
void prune_expired_pairings(BridgeRegistry& registry, std::int64_t now_ms);

// The first device record with this id, or null.
DeviceRecord* find_device(BridgeRegistry& registry, std::string_view device_id);

// The SHA-256 digest of the text's bytes in 64 lower-case hex digits.
std::string sha256_hex(std::string_view text);

// Equal texts, judged over every byte whatever the first difference.
bool constant_time_equal(std::string_view a, std::string_view b);

// The code for a drawn number: the number modulo 1000000 in six digits.
std::string pairing_code_from(std::uint32_t drawn);

// A device as the bridge writes it on the wire: keys in byte order.
json::Value write_bridge_device_value(const BridgeDevice& device);

}  // namespace corvalen::bridge

// The declared order, used by the registry file and the `bridge_devices` result.
template <>
struct corvalen::json::Record<corvalen::bridge::BridgeDevice> {
  using T = corvalen::bridge::BridgeDevice;
  static constexpr std::string_view name = "BridgeDevice";
  static constexpr auto fields = std::tuple{
      required("deviceId", &T::device_id),     required("label", &T::label),
      required("deviceKind", &T::device_kind), required("scopes", &T::scopes),
      required("pairedAt", &T::paired_at),     defaulted("lastSeenAt", &T::last_seen_at),
      defaulted("revoked", &T::revoked),       defaulted("paused", &T::paused),
  };
};

template <>
struct corvalen::json::Record<corvalen::bridge::PairingTicket> {
  using T = corvalen::bridge::PairingTicket;
  static constexpr std::string_view name = "PairingTicket";
  static constexpr auto fields = std::tuple{
      required("code", &T::code),
      required("scopes", &T::scopes),
      required("expiresAt", &T::expires_at),
      required("endpoint", &T::endpoint),
  };
};
