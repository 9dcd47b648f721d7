#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/json/value.hpp"

namespace corvalen::json {

enum class Layout : std::uint8_t {
  Compact,  // command results and frames: no whitespace at all
  Pretty,   // state files: two-space indentation, no final line break
};

// Writes JSON text token by token. Never fails.
class Writer {
 public:
  explicit Writer(Layout layout = Layout::Compact) : pretty_(layout == Layout::Pretty) {}

  void null();
  void boolean(bool b);
  void number(std::uint64_t n);
  void number(std::int64_t n);
  void number(double d);
  void string(std::string_view s);
  void value(const Value& v);
  // Appends already written JSON text as one value.
  void raw(std::string_view json);

  void begin_object();
  void key(std::string_view k);
  void end_object();
  void begin_array();
  void end_array();

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void newline_indent();

  struct Level {
    bool array;
    bool has_items = false;
  };
  bool pretty_;
  std::string out_;
  std::vector<Level> levels_;
};

// The escaped JSON string, quotes included. Only control characters, the quote
// and the backslash are escaped; every other byte is copied as it is.
void append_json_string(std::string& out, std::string_view s);

// The most bytes put_json_string writes for a text of `bytes` bytes: each byte
// escaped as \u00XX, and the two quotes.
constexpr std::size_t longest_json_string(std::size_t bytes) {
  return bytes * 6 + 2;
}

// append_json_string through a raw cursor, for writers that make room for a
// whole record at once: writes at `out`, which has room for
// longest_json_string(s.size()) bytes, and answers where it ended.
char* put_json_string(char* out, std::string_view s);

std::string write_compact(const Value& v);
std::string write_pretty(const Value& v);

}  // namespace corvalen::json
