/*
 * Builds JSON text by appending to one string, with a stack of levels that records for each open
 * container whether it is an array and whether it has items yet. Commas and line breaks are
 * written before an item, never after it, so no trailing comma has to be removed. In an object
 * key() does that work, in an array before_value() does. Begin and end calls must pair up, and
 * each key must be followed by one value.
 */
#include "corvalen/json/writer.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "corvalen/json/error.hpp"

namespace corvalen::json {

namespace {

// Whether any of the eight bytes is below 0x20, a quote or a backslash.
bool needs_escape(std::uint64_t w) {
  // Subtracting per byte sets the high bit of a byte that was too small, and & ~w drops bytes of
  // 0x80 and above, so UTF-8 text passes. XOR with a repeated character turns a match into a zero
  // byte. A borrow can mark a neighbour wrongly, but only above a real match, so the yes or no
  // answer stays right.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  auto zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  return (((w - kOnes * 0x20) & ~w & kHigh) | zero_byte(w ^ (kOnes * '"')) |
          zero_byte(w ^ (kOnes * '\\'))) != 0;
}

// The inside of the JSON string: most texts need no escape at all, so they
// are copied eight bytes at a time until a word holds a byte that does.
char* put_escaped(char* p, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char* in = s.data();
  const char* const end = in + s.size();
  while (in < end) {
    // A word that needs an escape gives up just one byte to the slow path below, then the test
    // runs again from the next byte. The last seven bytes or fewer also go one at a time, so
    // nothing is read past the end.
    if (end - in >= 8) {
      std::uint64_t w;
      std::memcpy(&w, in, 8);
      if (!needs_escape(w)) {
        std::memcpy(p, in, 8);
        p += 8;
        in += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(*in++);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *p++ = static_cast<char>(c);
      continue;
    }
    *p++ = '\\';
    switch (c) {
      case '"':
      case '\\':
        *p++ = static_cast<char>(c);
        break;
      case '\b':
        *p++ = 'b';
        break;
      case '\t':
        *p++ = 't';
        break;
      case '\n':
        *p++ = 'n';
        break;
      case '\f':
        *p++ = 'f';
        break;
      case '\r':
        *p++ = 'r';
        break;
      default:
        *p++ = 'u';
        *p++ = '0';
        *p++ = '0';
        *p++ = kHex[c >> 4];
        *p++ = kHex[c & 0xF];
    }
  }
  return p;
}

}  // namespace

// The caller must provide room for the worst case, longest_json_string(s.size()) bytes. No
// terminator is written; the returned pointer is one past the closing quote.
char* put_json_string(char* out, std::string_view s) {
  *out++ = '"';
  out = put_escaped(out, s);
  *out++ = '"';
  return out;
}

void append_json_string(std::string& out, std::string_view s) {
  // Room for the worst case is made a piece at a time, so that a long text
  // does not ask for six times its size at once.
  constexpr std::size_t kPiece = 4096;
  out += '"';
  for (std::size_t at = 0; at < s.size(); at += kPiece) {
    // Escaping looks at single bytes, so a cut inside a multi-byte character does no harm.
    const std::string_view piece = s.substr(at, kPiece);
    const std::size_t from = out.size();
    out.resize_and_overwrite(
        from + longest_json_string(piece.size()), [&](char* text, std::size_t) {
          // The returned length counts from the start of the whole string, so the text before from
          // is kept and the unused room is cut off.
          return static_cast<std::size_t>(put_escaped(text + from, piece) - text);
        });
  }
  out += '"';
}

void Writer::newline_indent() {
  out_ += '\n';
  out_.append(levels_.size() * 2, ' ');
}

void Writer::before_value() {
  if (levels_.empty() || !levels_.back().array) return;  // top level, or after a key
  auto& level = levels_.back();
  if (level.has_items) out_ += ',';
  level.has_items = true;
  if (pretty_) newline_indent();
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::number(std::uint64_t n) {
  before_value();
  // The longest values, 18446744073709551615 and -9223372036854775808, take 20 characters, so the
  // conversion cannot run out of room.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, end);
}

void Writer::number(std::int64_t n) {
  before_value();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, end);
}

void Writer::number(double d) {
  before_value();
  // NaN differs from itself, and infinity minus infinity is NaN, which is not equal to 0.
  if (d != d || d - d != 0) {
    out_ += "null";  // JSON has no NaN or infinity
    return;
  }
  append_float(out_, d);
}

void Writer::string(std::string_view s) {
  before_value();
  append_json_string(out_, s);
}

// The text goes in unchecked and keeps its own layout, so it must be one complete JSON value.
void Writer::raw(std::string_view json) {
  before_value();
  out_ += json;
}

void Writer::begin_object() {
  // Must come before the push, because the comma belongs to the enclosing level.
  before_value();
  out_ += '{';
  levels_.push_back({false});
}

void Writer::key(std::string_view k) {
  auto& level = levels_.back();
  if (level.has_items) out_ += ',';
  level.has_items = true;
  if (pretty_) newline_indent();
  append_json_string(out_, k);
  out_ += pretty_ ? ": " : ":";
}

void Writer::end_object() {
  // Read before the pop, which destroys the level. The pop comes before the line break so that the
  // brace lines up with the parent; an empty object stays {}.
  bool had = levels_.back().has_items;
  levels_.pop_back();
  if (pretty_ && had) newline_indent();
  out_ += '}';
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  levels_.push_back({true});
}

void Writer::end_array() {
  bool had = levels_.back().has_items;
  levels_.pop_back();
  if (pretty_ && had) newline_indent();
  out_ += ']';
}

// Recurses once for each level of nesting, so the stack needed grows with the depth of the value.
void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      null();
      break;
    case Value::Kind::Bool:
      boolean(v.as_bool());
      break;
    case Value::Kind::Unsigned:
      number(v.as_unsigned());
      break;
    case Value::Kind::Negative:
      number(v.as_negative());
      break;
    case Value::Kind::Float:
      number(v.as_float());
      break;
    case Value::Kind::String:
      string(v.as_string());
      break;
    case Value::Kind::Array:
      begin_array();
      for (const auto& item : v.as_array()) value(item);
      end_array();
      break;
    case Value::Kind::Object:
      begin_object();
      for (const auto& [k, member] : v.as_object()) {
        key(k);
        value(member);
      }
      end_object();
      break;
  }
}

std::string write_compact(const Value& v) {
  Writer w(Layout::Compact);
  w.value(v);
  return w.take();
}

std::string write_pretty(const Value& v) {
  Writer w(Layout::Pretty);
  w.value(v);
  return w.take();
}

}  // namespace corvalen::json
