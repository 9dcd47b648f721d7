#pragma once

// The names of a server's Ed25519 key: the key id that pins and proofs carry,
// and the short fingerprint a person reads aloud or types back.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvalen::server_identity {

// Unpadded URL-safe Base64 of the SHA-256 digest of the raw key bytes: 43
// characters. Hashes whatever it is given; callers pass 32-byte keys.
std::string key_id_of(std::span<const std::uint8_t> raw_key);

// The first 8 bytes of the key's SHA-256 digest in upper-case hexadecimal, in
// four groups of four joined by spaces ("21FE 31DF A154 A261"). The key is
// padded standard Base64; text that does not decode is fingerprinted as no
// bytes at all.
std::string display_fingerprint(std::string_view public_key);

// Whether a typed fingerprint names the same key: only ASCII letters and
// digits count, letters in either case, so people may type it without spaces
// or with dashes. A typed text with no letter or digit never matches.
bool fingerprints_match(std::string_view typed, std::string_view fingerprint);

}  // namespace corvalen::server_identity
