#include "corvalen/base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace corvalen::base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool in_range(unsigned char b, unsigned char lo, unsigned char hi) {
  return b >= lo && b <= hi;
}

// The length of the sequence a lead byte starts (0: never a lead byte) and the
// accepted range of its second byte, which rules out overlong forms,
// surrogates and code points above U+10FFFF.
struct Lead {
  int extra = 0;
  unsigned char lo = 0x80, hi = 0xBF;
};

Lead lead_of(unsigned char b) {
  if (in_range(b, 0xC2, 0xDF)) return {1};
  if (in_range(b, 0xE0, 0xEF))
    return {2, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
  if (in_range(b, 0xF0, 0xF4))
    return {3, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
  return {};
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  const auto end = p + text.size();
  while (p < end) {
    // Mostly ASCII: eight bytes at a time while no byte has its high bit.
    std::uint64_t eight;
    if (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080ULL) == 0)) {
      p += 8;
      continue;
    }
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const Lead lead = lead_of(*p);
    if (lead.extra == 0 || end - p <= lead.extra) return false;
    if (!in_range(p[1], lead.lo, lead.hi)) return false;
    for (int k = 2; k <= lead.extra; ++k)
      if (!in_range(p[k], 0x80, 0xBF)) return false;
    p += lead.extra + 1;
  }
  return true;
}

char32_t decode_utf8(std::string_view text, std::size_t& index, bool& valid) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[index + k]); };
  const unsigned char first = byte(0);
  valid = false;
  if (first < 0x80) {
    ++index;
    valid = true;
    return first;
  }
  const Lead lead = lead_of(first);
  if (lead.extra == 0) {
    ++index;
    return kReplacement;
  }
  char32_t cp = first & (0x3F >> lead.extra);
  for (std::size_t k = 1; k <= static_cast<std::size_t>(lead.extra); ++k) {
    const bool second = k == 1;
    if (index + k >= text.size() ||
        !in_range(byte(k), second ? lead.lo : 0x80, second ? lead.hi : 0xBF)) {
      index += k;  // the lead and the continuation bytes that fitted
      return kReplacement;
    }
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  index += static_cast<std::size_t>(lead.extra) + 1;
  valid = true;
  return cp;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    bool valid;
    decode_utf8(text, i, valid);
    out.append(valid ? text.substr(start, i - start) : kReplacementUtf8);
  }
  return out;
}

}  // namespace corvalen::base
