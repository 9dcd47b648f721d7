#pragma once

// The cryptographic operations server trust rests on besides the program's
// one digest (corvalen/protocol/sha256.hpp), over OpenSSL.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvalen::server_identity::crypto {

// Plain Ed25519 (no pre-hashing) over the whole message. A key that is not 32
// bytes, or a signature that is not 64, never verifies.
bool ed25519_verify(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t> signature);

// Fills `out` from the system random source; false when it reports an error.
bool random_bytes(std::span<std::uint8_t> out);

}  // namespace corvalen::server_identity::crypto
