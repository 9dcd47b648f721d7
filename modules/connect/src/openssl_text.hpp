#pragma once

// OpenSSL's own description of its most recent error, for the texts that carry
// the TLS library's wording.

#include <openssl/err.h>

#include <array>
#include <string>

namespace corvalen::connect {

// The description of the oldest queued error (the cause), and clears the
// queue; `fallback` when nothing is queued.
inline std::string take_openssl_error(const char* fallback) {
  unsigned long code = ERR_get_error();
  if (code == 0) return fallback;
  std::array<char, 256> text{};
  ERR_error_string_n(code, text.data(), text.size());
  ERR_clear_error();
  return text.data();
}

}  // namespace corvalen::connect
