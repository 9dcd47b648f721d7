#pragma once

// The three cryptographic operations server trust rests on, over OpenSSL.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvalen::server_identity::crypto {

using Digest = std::array<std::uint8_t, 32>;

Digest sha256(std::span<const std::uint8_t> bytes);
Digest sha256(std::string_view text);

// Plain Ed25519 (no pre-hashing) over the whole message. A key that is not 32
// bytes, or a signature that is not 64, never verifies.
bool ed25519_verify(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t> signature);

// Fills `out` from the system random source; false when it reports an error.
bool random_bytes(std::span<std::uint8_t> out);

}  // namespace corvalen::server_identity::crypto
