/*
 * Gives a report a short fingerprint: its compact JSON text is hashed with 64-bit FNV-1a and
 * written as hex.
 */
#include "corvalen/report/payload_hash.hpp"

#include "corvalen/json/writer.hpp"

namespace corvalen::report {

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    // Without the cast, a signed char of 0x80 or more would also flip the upper bits.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::string hash_hex(std::uint64_t hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the last digit backwards, keeping leading zeros: 0x1f gives "000000000000001f".
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kDigits[hash & 15];
  return out;
}

std::string payload_hash(const json::Value& value) {
  return hash_hex(fnv1a64(json::write_compact(value)));
}

std::string report_payload_hash(const BugReport& report) {
  return payload_hash(to_value(report));
}

}  // namespace corvalen::report
