#pragma once

// The text rules of the settings cleaning: control characters, cuts by character
// count and by bytes, and ASCII case folding. Texts that are not valid UTF-8 are
// walked one maximal invalid sequence at a time, which then counts as one
// character and is never a control character.

#include <string>
#include <string_view>

namespace corvalen::protocol::settings_rules {

// U+0000 to U+001F and U+007F to U+009F.
bool is_control(char32_t c);
bool has_control(std::string_view text);

// The text without its control characters, stopping once `limit` characters have
// been kept; removed characters do not count.
std::string strip_controls(std::string_view text, std::size_t limit = std::string_view::npos);

// The first `count` characters; a shorter text stays whole.
std::string_view first_chars(std::string_view text, std::size_t count);

// The longest prefix of whole characters that is at most `limit` bytes long.
std::string_view cut_to_bytes(std::string_view text, std::size_t limit);

std::string ascii_lower(std::string_view text);
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace corvalen::protocol::settings_rules
