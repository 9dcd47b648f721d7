#pragma once

// Small Unicode helpers shared by every module: the White_Space property for
// trimming and blank checks, length limits counted in code points, lossy UTF-8
// repair for names that come from the file system, and full lower-casing.

#include <cstddef>
#include <string>
#include <string_view>

#include "corvalen/base/utf8.hpp"

namespace corvalen::protocol {

// The characters with the Unicode White_Space property (tab, line breaks,
// space, no-break space, the typographic spaces, the line and paragraph
// separators, the ideographic space and a few more).
bool is_white_space(char32_t c);

// The text without White_Space characters at either end. Bytes that are not
// valid UTF-8 are never white space and stay.
std::string_view trim_white_space(std::string_view text);

// Empty after trimming White_Space.
bool is_blank(std::string_view text);

// The number of code points. Each maximal invalid UTF-8 sequence counts as one,
// as it would after lossy repair.
std::size_t count_code_points(std::string_view text);

// Full Unicode lower-casing (root locale, one character may become several).
// Invalid UTF-8 is repaired first.
std::string to_lower(std::string_view text);

// The decoder and the lossy repair are base's.
using base::decode_utf8;
using base::to_valid_utf8;

}  // namespace corvalen::protocol
