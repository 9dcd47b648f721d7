#include "corvalen/json/writer.hpp"

#include <charconv>

#include "corvalen/json/error.hpp"

namespace corvalen::json {

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(s.data() + run, s.size() - run);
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

void Writer::raw(std::string_view json) {
  before_value();
  out_ += json;
}

void Writer::begin_object() {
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
