#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "corvalen/base/error.hpp"

namespace corvalen::json {

class Value;

// A reading failure is the program's one error type with code Invalid and the
// whole text shown to callers. Errors met while reading JSON text end with
// " at line L column C"; errors from a parsed value carry no position.
using corvalen::Error;

// The reading failure with this text.
inline Error invalid(std::string text) {
  return {ErrorCode::Invalid, std::move(text)};
}

// The shortest decimal digits that read back to the same double, positional when
// the decimal exponent is -5 to 15 ("3.0", "0.00001"), else scientific with a
// signed exponent ("1e+16", "2.5e-7"); -0.0 is "-0.0".
std::string format_float(double value);
void append_float(std::string& out, double value);

// How a value found in the input is named in an error text.
std::string describe_string(std::string_view text);  // string "..." with escapes
std::string describe_unsigned(std::uint64_t n);      // integer `n`
std::string describe_signed(std::int64_t n);
std::string describe_float(double d);      // floating point `f`
std::string describe_bool(bool b);         // boolean `b`
std::string describe(const Value& value);  // any value; "sequence", "map", "null"

// The error texts shared by every record reader.
namespace msg {
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string unknown_variant(std::string_view text, std::span<const std::string_view> variants);
// "struct Name" and "struct Name with N elements".
std::string struct_expected(std::string_view name);
std::string struct_with_elements(std::string_view name, std::size_t fields);
inline constexpr std::string_view kFewerElements = "fewer elements in array";
}  // namespace msg

}  // namespace corvalen::json
