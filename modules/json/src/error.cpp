/*
 * Builds the text used in error messages: numbers, strings and whole values are rendered in a
 * readable form, then set into sentences about wrong types, values, lengths or names. describe
 * picks the renderer by the kind of a value, while the msg functions take text that is already
 * rendered. Doubles go through append_float, which adds to a string of the caller. The functions
 * share no state.
 */
#include "corvalen/json/error.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "corvalen/json/value.hpp"

namespace corvalen::json {

// A finite double always gets a fraction or an exponent, so the text can be told from an integer:
// 1500 gives 1500.0 and 1e16 gives 1e+16.
void append_float(std::string& out, double value) {
  if (std::isnan(value) || std::isinf(value)) {
    // JSON has no such numbers; nothing the program reads can hold one.
    out += std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
    return;
  }
  // Shortest round-trip digits in scientific form, e.g. "1.5e-06", then laid out by
  // our own rule.
  char buf[40];
  // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308, so
  // the buffer is large enough and ec needs no test.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  auto e = sci.find('e');
  std::string digits;
  digits.reserve(17);
  // Dropping the point leaves the significant digits, and the exponent tells where the point
  // belongs: 12.5 arrives as 1.25e+01 and becomes 125 with exponent 1.
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  // from_chars accepts a minus but not a plus, so a plus is stepped over first.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  if (negative) out += '-';
  // The sign is already written, so negative zero comes out as -0.0.
  if (value == 0) {
    out += "0.0";
    return;
  }
  int n = static_cast<int>(digits.size());
  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      out += "0.";
      // 0.00015 has digits 15 and exponent -4, so three zeros go between the point and the digits.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (exponent + 1 >= n) {
      out += digits;
      // 1500 has digits 15 and exponent 3: two zeros fill the places up to the point.
      out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
      out += ".0";
    } else {
      // The point falls inside the digits: 125 with exponent 1 splits into 12 and 5.
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
    return;
  }
  out += digits[0];
  // A single digit takes no point, as in 1e+16; two or more do, as in 1.5e-6.
  if (n > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  out += std::to_string(exponent < 0 ? -exponent : exponent);
}

std::string format_float(double value) {
  std::string out;
  append_float(out, value);
  return out;
}

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  out.reserve(text.size() + 10);
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    unsigned code = c;
    // C1 controls (U+0080..U+009F) arrive as the two bytes C2 80..C2 9F.
    if (c == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        code = next;
        // The pair is one character, so its second byte is consumed here: C2 85 is handled once,
        // as code 85.
        ++i;
      }
    }
    switch (code) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", code);
      out += buf;
    } else {
      out += text[i];
    }
  }
  out += '"';
  return out;
}

std::string describe_unsigned(std::uint64_t n) {
  return "integer `" + std::to_string(n) + "`";
}
std::string describe_signed(std::int64_t n) {
  return "integer `" + std::to_string(n) + "`";
}
std::string describe_float(double d) {
  return "floating point `" + format_float(d) + "`";
}
std::string describe_bool(bool b) {
  return b ? "boolean `true`" : "boolean `false`";
}

// Scalars are shown with their value, but arrays and objects just by their kind, so the message
// stays short however large the container is.
std::string describe(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Bool:
      return describe_bool(value.as_bool());
    case Value::Kind::Unsigned:
      return describe_unsigned(value.as_unsigned());
    case Value::Kind::Negative:
      return describe_signed(value.as_negative());
    case Value::Kind::Float:
      return describe_float(value.as_float());
    case Value::Kind::String:
      return describe_string(value.as_string());
    case Value::Kind::Array:
      return "sequence";
    case Value::Kind::Object:
      return "map";
  }
  return "null";
}

namespace msg {
std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}
std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}
std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}
std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}
std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}
// The wording follows the number of choices: one is named alone, two are joined by "or", and three
// or more become a list after "one of".
std::string unknown_variant(std::string_view text, std::span<const std::string_view> variants) {
  std::string out = "unknown variant `" + std::string(text) + "`, ";
  if (variants.empty()) return out + "there are no variants";
  out += "expected ";
  auto quoted = [](std::string_view v) { return "`" + std::string(v) + "`"; };
  if (variants.size() == 1) return out + quoted(variants[0]);
  if (variants.size() == 2) return out + quoted(variants[0]) + " or " + quoted(variants[1]);
  out += "one of ";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (i) out += ", ";
    out += quoted(variants[i]);
  }
  return out;
}
std::string struct_expected(std::string_view name) {
  return "struct " + std::string(name);
}
std::string struct_with_elements(std::string_view name, std::size_t fields) {
  return "struct " + std::string(name) + " with " + std::to_string(fields) + " elements";
}
}  // namespace msg

}  // namespace corvalen::json
