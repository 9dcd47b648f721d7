/*
 * Computes SHA-256 through OpenSSL, as a raw digest or as 64 lower-case hex digits. The text forms
 * go through the byte span overload, so equal bytes give equal digests.
 */
#include "corvalen/protocol/sha256.hpp"

#include <openssl/evp.h>

namespace corvalen::protocol {

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256Digest digest{};
  unsigned int size = 0;
  // One-shot EVP digest; SHA-256 is always available in the default provider.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

Sha256Digest sha256(std::string_view bytes) {
  return sha256(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string sha256_hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint8_t b : sha256(bytes)) {
    // High half first, so the byte 0x3A becomes "3a".
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

}  // namespace corvalen::protocol
