#include "corvalen/protocol/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace corvalen::protocol {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool in_range(unsigned char b, unsigned char lo, unsigned char hi) {
  return b >= lo && b <= hi;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

char32_t decode_utf8(std::string_view text, std::size_t& index, bool& valid) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[index + k]); };
  const unsigned char lead = byte(0);
  valid = false;
  if (lead < 0x80) {
    ++index;
    valid = true;
    return lead;
  }
  // The accepted range of the second byte depends on the lead byte; it rules out
  // overlong forms, surrogates and code points above U+10FFFF.
  int extra;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (in_range(lead, 0xC2, 0xDF)) {
    extra = 1, cp = lead & 0x1F;
  } else if (in_range(lead, 0xE0, 0xEF)) {
    extra = 2, cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (in_range(lead, 0xF0, 0xF4)) {
    extra = 3, cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    ++index;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const bool first = k == 1;
    if (index + k >= text.size() || !in_range(byte(k), first ? lo : 0x80, first ? hi : 0xBF)) {
      index += k;  // the lead and the continuation bytes that fitted
      return kReplacement;
    }
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  index += extra + 1;
  valid = true;
  return cp;
}

std::string_view trim_white_space(std::string_view text) {
  // Most texts begin and end with an ASCII character that is not white space:
  // nothing to trim and no need to walk them.
  const auto kept_ascii = [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && !is_white_space(static_cast<unsigned char>(c));
  };
  if (!text.empty() && kept_ascii(text.front()) && kept_ascii(text.back())) return text;
  std::size_t first = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    bool valid;
    const char32_t c = decode_utf8(text, i, valid);
    if (!valid || !is_white_space(c)) {
      if (first == text.size()) first = start;
      end = i;
    }
  }
  if (first == text.size()) return text.substr(0, 0);
  return text.substr(first, end - first);
}

bool is_blank(std::string_view text) {
  return trim_white_space(text).empty();
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  bool valid;
  for (std::size_t i = 0; i < text.size(); ++count) decode_utf8(text, i, valid);
  return count;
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

std::string to_lower(std::string_view text) {
  const std::string repaired = to_valid_utf8(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(repaired);
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace corvalen::protocol
