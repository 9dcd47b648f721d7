/*
 * Finds white space and counts code points by walking UTF-8 with decode_utf8, and lower-cases
 * through ICU. An invalid sequence counts as one character and never as white space, so text
 * holding one is not blank.
 */
#include "corvalen/protocol/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace corvalen::protocol {
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The result is a view into `text`, which must outlive it.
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
      // text.size() stands for "nothing kept yet"; no character can start there.
      if (first == text.size()) first = start;
      // Moves on with each kept character, so white space between words stays.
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

std::string to_lower(std::string_view text) {
  const std::string repaired = to_valid_utf8(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(repaired);
  // The root locale keeps the result independent of the machine's language settings, such as
  // Turkish rules for "I".
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace corvalen::protocol
