#pragma once

// UTF-8 as the standard defines it: no overlong forms, no surrogates, nothing
// above U+10FFFF. The one validator and the one decoder of the program.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvalen::base {

// Well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view text);

// Decodes one UTF-8 character at `index` and advances past it. A maximal
// invalid sequence yields U+FFFD; `valid` says which happened.
char32_t decode_utf8(std::string_view text, std::size_t& index, bool& valid);

// The text with each maximal invalid UTF-8 sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

}  // namespace corvalen::base
