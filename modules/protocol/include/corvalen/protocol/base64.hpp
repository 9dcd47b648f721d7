#pragma once

// Base64 of RFC 4648 in the two forms the program uses: standard with "="
// padding (public keys, signatures, nonces, data URLs, attachment contents) and
// URL-safe without padding (key ids, invite check values).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen::protocol {

// Standard alphabet ("+", "/") with "=" padding.
std::string encode_base64(std::span<const std::uint8_t> bytes);
std::string encode_base64(std::string_view bytes);

// URL-safe alphabet ("-", "_") without padding.
std::string encode_base64url_unpadded(std::span<const std::uint8_t> bytes);

// Decodes only the one canonical spelling of some bytes in the standard padded
// form: a length that is a multiple of 4, "=" only as the right amount of final
// padding, the standard alphabet only (no white space, no "-" or "_"), and zero
// spare bits in the last character. Anything else is no Base64 at all, so two
// different texts never stand for the same key.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace corvalen::protocol
