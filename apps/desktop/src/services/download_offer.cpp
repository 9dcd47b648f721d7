/*
 * Turns what a page offers for download into raw bytes and a file name fit for a save dialog.
 * offered_bytes takes the text after the comma of a data: URL, undoes percent-encoding first and
 * base64 second, and stops at the first error, whose text is the whole answer. offered_file_name
 * works apart from it: it drops folders, escape sequences and hidden characters, then shortens
 * what is left. Nothing here keeps state between calls or touches the disk.
 */
#include "services/download_offer.hpp"

#include <array>

#include <corvalen/base/utf8.hpp>

namespace corvalen::desktop::services {
namespace {

constexpr std::string_view kRefused = "refused: only data held by the page can be downloaded";
constexpr std::size_t kMaxNameBytes = 255;

// The division drops the remainder, so a limit of 1.5 MB would be told as 1 MB; whole megabytes
// keep the sentence exact.
std::string too_large(std::size_t limit) {
  return "failed: the file is larger than " + std::to_string(limit / (1024 * 1024)) +
         " MB, the most a download can hold";
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes the standard alphabet and the URL-safe one alike, so '+' and '-' both give 62.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

std::expected<std::string, std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: "%4" at the end fails here instead of reading past it.
    // low is read only after high proved valid, which also proves the index. "%41" gives 4 * 16 +
    // 1 = 65, the letter A.
    const int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
    if (low < 0) return std::unexpected(std::string("failed: the data is not well encoded"));
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::expected<std::string, std::string> base64_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    const int value = base64_value(c);
    if (value < 0 || padding > 0)
      return std::unexpected(std::string("failed: the data is not well encoded"));
    // Four characters of 6 bits make three bytes: "TWFu" gathers 19, 22, 5, 46 and comes out as
    // "Man". The casts below keep the low 8 bits, so no masks are needed.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      out.push_back(static_cast<char>(bits >> 16));
      out.push_back(static_cast<char>(bits >> 8));
      out.push_back(static_cast<char>(bits));
      bits = 0;
      count = 0;
    }
  }
  // A single leftover character holds 6 bits, too few for a byte. Padding may be missing
  // altogether: "TWE" and "TWE=" both give "Ma".
  if (count == 1 || padding > 2)
    return std::unexpected(std::string("failed: the data is not well encoded"));
  // Two characters hold 12 bits, of which the last 4 are filler; three hold 18, with 2 of filler.
  // The shifts drop the filler.
  if (count == 2) out.push_back(static_cast<char>(bits >> 4));
  if (count == 3) {
    out.push_back(static_cast<char>(bits >> 10));
    out.push_back(static_cast<char>(bits >> 2));
  }
  return out;
}

// Only text is folded to lower case, so prefix must be given in lower case or it cannot match.
bool starts_with_case_blind(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Characters that draw nothing of their own: C0 and C1 controls, DEL, and the
// marks and overrides that turn text around, with which "invoice\u202Etxt.exe"
// shows as "invoiceexe.txt".
bool is_hidden_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A name the system takes: a longer one loses the end of its stem, never
// inside a character, and keeps a short extension.
std::string within_name_limit(std::string name) {
  if (name.size() <= kMaxNameBytes) return name;
  std::string extension;
  // A dot at the start marks a hidden file, not an extension. The 16 bytes include the dot.
  if (const auto dot = name.rfind('.');
      dot != std::string::npos && dot > 0 && name.size() - dot <= 16)
    extension = name.substr(dot);
  // For a 300-byte name ending in ".pdf" the stem may keep 251 bytes. name[cut] is the first byte
  // dropped; while it is a UTF-8 continuation byte the cut moves back, so the character it belongs
  // to goes as a whole.
  std::size_t cut = kMaxNameBytes - extension.size();
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  name.resize(cut);
  return name + extension;
}

}  // namespace

std::expected<std::string, std::string> offered_bytes(std::string_view url, std::size_t limit) {
  if (!starts_with_case_blind(url, "data:")) return std::unexpected(std::string(kRefused));
  // Percent-encoding takes three characters a byte at most, so a longer URL
  // holds too much whatever its encoding.
  if (url.size() > 3 * limit + 1024) return std::unexpected(too_large(limit));
  const auto comma = url.find(',');
  if (comma == std::string_view::npos)
    return std::unexpected(std::string("failed: the data is not well encoded"));
  // The prefix "data:" is 5 characters and holds no comma, so comma - 5 cannot wrap below zero.
  const std::string_view header = url.substr(5, comma - 5);
  const std::string_view data = url.substr(comma + 1);
  const bool base64 =
      header.size() >= 7 && starts_with_case_blind(header.substr(header.size() - 7), ";base64");
  // Base64 text is percent-decoded too, because its '+', '/' and '=' may arrive as %2B, %2F and
  // %3D.
  auto bytes = percent_decode(data);
  if (bytes && base64) bytes = base64_decode(*bytes);
  // The length check above is only a rough bound on the URL; this one counts the decoded bytes.
  if (bytes && bytes->size() > limit) return std::unexpected(too_large(limit));
  return bytes;
}

std::string offered_file_name(std::string_view name) {
  if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  std::string out;
  std::size_t i = 0;
  while (i < name.size()) {
    // The loop relies on decode_utf8 moving i forward even when the bytes are invalid; those bytes
    // are then left out of the name.
    const std::size_t start = i;
    bool valid = true;
    const char32_t c = base::decode_utf8(name, i, valid);
    if (!valid) continue;
    // A terminal's colour codes arrive whole or as what is left once the
    // escape itself is gone: both go, so no "[31m" stays in the name.
    if (c == 0x1B || c == 0x9B) {
      if (c == 0x1B && (i >= name.size() || name[i] != '[')) continue;
      if (c == 0x1B) ++i;
      while (i < name.size() && name[i] >= 0x20 && name[i] <= 0x3F) ++i;
      // In ESC "[31mred.txt" the loop above skips "31", this step skips the final "m", and
      // "red.txt" stays.
      if (i < name.size() && name[i] >= 0x40 && name[i] <= 0x7E) ++i;
      continue;
    }
    if (is_hidden_control(c)) continue;
    out.append(name.substr(start, i - start));
  }
  // Tested after the cleaning, since removing a hidden character can leave just "..".
  if (out.empty() || out == "." || out == "..") return "download";
  return within_name_limit(std::move(out));
}

}  // namespace corvalen::desktop::services
