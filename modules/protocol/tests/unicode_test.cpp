// White_Space trimming, code-point counting, lossy repair and lower-casing.
#include <gtest/gtest.h>

#include "corvalen/protocol/unicode.hpp"

using namespace corvalen::protocol;

TEST(Unicode, TrimAndBlank) {
  // Trimming works on code points, so a two- or three-byte space goes as a whole, and spaces
  // inside the text stay.
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\v\f\r a \xC2\x85", "a"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},                  // no-break space, ideographic space
      {"\xE2\x80\xA8\xE2\x80\xAFy\xE2\x81\x9F", "y"},  // line separator, narrow nbsp, mmsp
      {"\xE2\x80\x8Bz", "\xE2\x80\x8Bz"},              // zero width space is not White_Space
      {"\xFF ", "\xFF"},                               // invalid bytes are kept
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trim_white_space(in), out) << in;
  // The multi-byte characters are U+1680 and U+200A, both White_Space.
  EXPECT_TRUE(is_blank(" \t\xE1\x9A\x80\xE2\x80\x8A"));
  EXPECT_FALSE(is_blank(" . "));
}

TEST(Unicode, CountsCodePoints) {
  EXPECT_EQ(count_code_points(""), 0u);
  EXPECT_EQ(count_code_points("abc"), 3u);
  EXPECT_EQ(count_code_points("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\x86"), 3u);  // é € 🐆
  // One for the letter and one for the three bytes of the unfinished sequence.
  EXPECT_EQ(count_code_points("a\xF0\x9F\x90"), 2u) << "a truncated sequence counts once";
  EXPECT_EQ(count_code_points("\xC0\xAF"), 2u) << "overlong bytes count one each";
}

TEST(Unicode, RepairsInvalidSequences) {
  // U+FFFD, the replacement character. Repair puts in one for each bad unit, and valid text passes
  // through unchanged.
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(to_valid_utf8("ok \xF0\x9F\x90\x86"), "ok \xF0\x9F\x90\x86");
  // The literal is split because a hex escape takes every hex digit that follows: joined, the b
  // would become part of \x90.
  EXPECT_EQ(to_valid_utf8("a\xF0\x9F\x90"
                          "b"),
            "a" + r + "b");
  EXPECT_EQ(to_valid_utf8("\xED\xA0\x80"), r + r + r) << "a surrogate is three bad bytes";
  EXPECT_EQ(to_valid_utf8("\xFF"), r);
}

TEST(Unicode, FullLowerCasing) {
  // Lower-casing can change the byte length: the Kelvin sign goes from three bytes to one, İ from
  // two to three.
  EXPECT_EQ(to_lower("JPG"), "jpg");
  EXPECT_EQ(to_lower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
  EXPECT_EQ(to_lower("\xE2\x84\xAA"), "k");                       // Kelvin sign
  EXPECT_EQ(to_lower("\xC4\xB0"), "i\xCC\x87");                   // İ becomes two
}
