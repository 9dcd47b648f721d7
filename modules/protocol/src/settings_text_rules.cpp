/*
 * Strips, cuts and compares text by walking it with decode_utf8, which moves the index past one
 * character or invalid sequence and reports in `valid` which it was. The two cutting functions
 * return views into the caller's text, so that text must outlive them.
 */
#include "settings_text_rules.hpp"

#include "corvalen/protocol/unicode.hpp"

namespace corvalen::protocol::settings_rules {

namespace {
// Bytes of multi-byte UTF-8 characters lie outside A to Z, so folding cannot damage them.
char ascii_lower_char(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
}  // namespace

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    bool valid;
    if (char32_t c = decode_utf8(text, i, valid); valid && is_control(c)) return true;
  }
  return false;
}

std::string strip_controls(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size() && kept < limit;) {
    const std::size_t start = i;
    bool valid;
    const char32_t c = decode_utf8(text, i, valid);
    if (valid && is_control(c)) continue;
    // Copies the original bytes, so an invalid sequence stays as it was.
    out.append(text.substr(start, i - start));
    ++kept;
  }
  return out;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < text.size(); ++n) {
    bool valid;
    decode_utf8(text, i, valid);
  }
  return text.substr(0, i);
}

std::string_view cut_to_bytes(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    bool valid;
    decode_utf8(text, i, valid);
    // `end` still marks the last character that fitted: "aé" is 3 bytes, so a limit of 2 gives
    // "a".
    if (i > limit) break;
    end = i;
  }
  return text.substr(0, end);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower_char(c);
  return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower_char(a[i]) != ascii_lower_char(b[i])) return false;
  return true;
}

}  // namespace corvalen::protocol::settings_rules
