#pragma once

// SHA-256 (FIPS 180-4), the program's one digest.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvalen::protocol {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
Sha256Digest sha256(std::string_view bytes);

// The 64 lower-case hexadecimal digits of the digest.
std::string sha256_hex(std::string_view bytes);

}  // namespace corvalen::protocol
