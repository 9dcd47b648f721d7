/*
 * Turns bytes into Base64 text and back. Both alphabets go through one encoding routine that is
 * told which alphabet to use and whether to pad, while decoding uses a reverse table built at
 * compile time from the standard alphabet. Decoding is strict: it takes only padded standard text
 * whose spare bits are zero, so two different texts never decode to the same bytes.
 */
#include "corvalen/protocol/base64.hpp"

#include <array>

namespace corvalen::protocol {
namespace {

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
  std::string out;
  // Rounds up to whole groups of four, so 4 bytes reserve 8 characters; unpadded output may use
  // fewer.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) |
                      std::uint32_t{bytes[i + 2]};
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  // One or two bytes are left, and the missing low ones count as zero. The single byte 0xFF gives
  // the values 63 and 48, so "/w", then "==" when padding.
  std::uint32_t n = std::uint32_t{bytes[i]} << 16;
  if (rest == 2) n |= std::uint32_t{bytes[i + 1]} << 8;
  out += alphabet[(n >> 18) & 63];
  out += alphabet[(n >> 12) & 63];
  if (rest == 2) out += alphabet[(n >> 6) & 63];
  if (pad) out.append(3 - rest, '=');
  return out;
}

constexpr std::array<std::int8_t, 256> standard_values() {
  std::array<std::int8_t, 256> table{};
  // -1 marks a character outside the alphabet; left at zero it would read as "A".
  for (auto& v : table) v = -1;
  for (std::size_t i = 0; i < kStandard.size(); ++i)
    table[static_cast<unsigned char>(kStandard[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr auto kValues = standard_values();

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  return encode(bytes, kStandard, true);
}

std::string encode_base64(std::string_view bytes) {
  return encode_base64(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string encode_base64url_unpadded(std::span<const std::uint8_t> bytes) {
  return encode(bytes, kUrlSafe, false);
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // A non-empty text has at least four characters here, so looking at the last but one stays in
  // range.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::size_t data_chars = text.size() - padding;

  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < data_chars; ++i) {
    std::int8_t v = kValues[static_cast<unsigned char>(text[i])];
    if (v < 0) return std::nullopt;  // "=" inside the text lands here too
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> held));
      // Keeps only the bits not yet written out, 0, 2 or 4 of them, for the next character and the
      // final check.
      bits &= (1u << held) - 1;
    }
  }
  // Whatever is left over is the spare low bits of the last character.
  if (bits != 0) return std::nullopt;
  return out;
}

}  // namespace corvalen::protocol
