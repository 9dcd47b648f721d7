/*
 * Derives two short forms of a public key from its SHA-256 digest: the key id, the whole digest as
 * Base64url, and a fingerprint in hex for people to compare. key_id_of takes the raw bytes, while
 * display_fingerprint takes Base64 text and decodes it first.
 */
#include "corvalen/server-identity/key_id.hpp"

#include "corvalen/protocol/base64.hpp"
#include "corvalen/protocol/sha256.hpp"

namespace corvalen::server_identity {
namespace {

// Upper-cased ASCII letters and digits of the text, nothing else.
std::string fingerprint_characters(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 'a' && c <= 'z')
      out += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      out += c;
  }
  return out;
}

}  // namespace

std::string key_id_of(std::span<const std::uint8_t> raw_key) {
  return protocol::encode_base64url_unpadded(protocol::sha256(raw_key));
}

std::string display_fingerprint(std::string_view public_key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto raw = protocol::decode_base64(public_key).value_or(std::vector<std::uint8_t>{});
  auto digest = protocol::sha256(raw);
  std::string out;
  // Eight bytes make 16 digits, with a space before bytes 2, 4 and 6, as in "21FE 31DF A154 A261".
  for (std::size_t i = 0; i < 8; ++i) {
    if (i > 0 && i % 2 == 0) out += ' ';
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

bool fingerprints_match(std::string_view typed, std::string_view fingerprint) {
  auto reduced = fingerprint_characters(typed);
  // Input with no letters or digits is refused even if the other side also reduces to nothing.
  return !reduced.empty() && reduced == fingerprint_characters(fingerprint);
}

}  // namespace corvalen::server_identity
