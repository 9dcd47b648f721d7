// The one UTF-8 validator agrees with the decoder on every kind of bad input.
#include <gtest/gtest.h>

#include "corvalen/base/utf8.hpp"

using namespace corvalen::base;

TEST(Utf8, ValidatorAndDecoderAgree) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x90\x86", true},  // two, three and four bytes
      {"\xF4\x8F\xBF\xBF", true},                      // U+10FFFF
      {"\xC0\xAF", false},                             // overlong
      {"\xE0\x80\xAF", false},                         // overlong
      {"\xED\xA0\x80", false},                         // surrogate
      {"\xF4\x90\x80\x80", false},                     // above U+10FFFF
      {"\xF0\x9F\x90", false},                         // cut short
      {"\x80", false},                                 // lone continuation
      {"ok\xFF", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(is_valid_utf8(text), valid) << testing::PrintToString(text);
    bool all_valid = true;
    for (std::size_t i = 0; i < text.size();) {
      bool ok;
      decode_utf8(text, i, ok);
      all_valid = all_valid && ok;
    }
    EXPECT_EQ(all_valid, valid) << testing::PrintToString(text);
    EXPECT_EQ(to_valid_utf8(text) == text, valid);
  }
}

TEST(Utf8, DecodesCodePoints) {
  std::size_t i = 0;
  bool valid;
  const std::string_view text = "\xC3\xA4\xF0\x9F\x90\x86";
  EXPECT_EQ(decode_utf8(text, i, valid), U'\u00E4');
  EXPECT_EQ(i, 2u);
  EXPECT_EQ(decode_utf8(text, i, valid), U'\U0001F406');
  EXPECT_EQ(i, 6u);
}
