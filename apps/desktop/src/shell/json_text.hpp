/*
 * Quotes text for JSON byte by byte, leaving UTF-8 sequences unchanged.
 */
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace corvalen::desktop {

// A text as a JSON string literal.
inline std::string json_string(std::string_view text) {
  std::string out = "\"";
  // Unsigned keeps bytes from 0x80 up out of the control-character branch.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + '"';
}

}  // namespace corvalen::desktop
