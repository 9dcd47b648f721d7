/*
 * Works out the state folder from environment variables, taking the first usable one. The override
 * goes through a strict UTF-8 decoder that looks for white space at both ends in a single pass; an
 * invalid or blank value falls through to the per-user locations.
 */
#include "shell/state_dir.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "context/app_config.hpp"

namespace corvalen::desktop {
namespace {

// Decodes one UTF-8 sequence at `i`; nothing when it is malformed.
std::optional<char32_t> decode(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra;
  char32_t cp;
  if (b < 0x80) {
    ++i;
    return b;
  } else if ((b & 0xe0) == 0xc0) {
    extra = 1, cp = b & 0x1f;
  } else if ((b & 0xf0) == 0xe0) {
    extra = 2, cp = b & 0x0f;
  } else if ((b & 0xf8) == 0xf0) {
    extra = 3, cp = b & 0x07;
  } else {
    return std::nullopt;
  }
  // The last byte needed is at i + extra, so a sequence cut short by the end of the text is
  // refused before it is read.
  if (i + extra >= s.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xc0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (c & 0x3f);
  }
  // Smallest code point allowed for each number of continuation bytes, which refuses overlong
  // forms: C0 80 decodes to 0, below 0x80. Surrogates are refused as well.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  i += extra + 1;
  return cp;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// The text without Unicode white space at either end; nothing when the text
// is not valid UTF-8.
std::optional<std::string> trim_unicode(std::string_view s) {
  // first is where the first visible character starts and end is one past the last, so inner
  // spaces survive: " a b " gives 1 and 4, hence "a b".
  std::size_t first = std::string_view::npos, end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    auto cp = decode(s, i);
    if (!cp) return std::nullopt;
    if (!is_white_space(*cp)) {
      if (first == std::string_view::npos) first = start;
      end = i;
    }
  }
  if (first == std::string_view::npos) return std::string();
  return std::string(s.substr(first, end - first));
}

}  // namespace

std::expected<std::filesystem::path, std::string> resolve_state_dir() {
  if (const char* value = std::getenv("CORVALEN_DESKTOP_STATE_DIR")) {
    if (auto trimmed = trim_unicode(value); trimmed && !trimmed->empty()) {
      return std::filesystem::path(*trimmed);
    }
  }
  const std::filesystem::path identifier{std::string(app_config().identifier)};
  // A relative XDG_DATA_HOME is ignored and the choice passes to HOME, which only has to be
  // non-empty.
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home == '/') {
    return std::filesystem::path(data_home) / identifier;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / identifier;
  }
  return std::unexpected(
      std::string("resolve app data dir: neither XDG_DATA_HOME nor HOME is set"));
}

}  // namespace corvalen::desktop
