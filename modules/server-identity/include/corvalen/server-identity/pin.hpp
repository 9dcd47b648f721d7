#pragma once

// A pinned server identity: the Ed25519 key the user accepted for a server
// name, as the pins file and the pages hold it.

#include <string>

#include "corvalen/json/json.hpp"

namespace corvalen::server_identity {

// How a pin was learned. This program only makes invite pins; the others are
// kept as they were read so that a file written elsewhere survives a save.
enum class PinOrigin { Invite, Attested, FirstUse, ManualAddress };

struct Pin {
  std::string name;
  std::string key_id;      // unpadded URL-safe Base64 of the key's SHA-256 digest
  std::string public_key;  // padded standard Base64 of the raw 32-byte key
  PinOrigin origin = PinOrigin::Invite;
  std::string learned_at;  // RFC 3339, UTC

  friend bool operator==(const Pin&, const Pin&) = default;
};

}  // namespace corvalen::server_identity

template <>
struct corvalen::json::Enum<corvalen::server_identity::PinOrigin> {
  static constexpr std::string_view name = "PinOrigin";
  static constexpr std::array<std::string_view, 4> variants{"invite", "attested", "firstUse",
                                                            "manualAddress"};
};

template <>
struct corvalen::json::Record<corvalen::server_identity::Pin> {
  using T = corvalen::server_identity::Pin;
  static constexpr std::string_view name = "Pin";
  static constexpr auto fields = std::tuple{
      required("name", &T::name),
      required("keyId", &T::key_id),
      required("publicKey", &T::public_key),
      required("origin", &T::origin),
      required("learnedAt", &T::learned_at),
  };
};
