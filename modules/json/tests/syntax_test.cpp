// Syntax of JSON text: every failure is one text with its position, and what is
// accepted keeps the three number classes and the key order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "corvalen/json/json.hpp"

namespace json = corvalen::json;
using json::Value;

namespace {

// Returns a marker on success, so a text that should have failed shows up as a mismatch.
std::string parse_error(std::string_view text) {
  auto v = json::parse(text);
  return v ? "<parsed>" : v.error().message;
}

struct SyntaxCase {
  std::string text;
  std::string error;
};

TEST(JsonSyntax, ErrorTextsAndPositions) {
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   \n ", "EOF while parsing a value at line 2 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
      {"\"\\uz234\"", "invalid escape at line 1 column 4"},
      {"\"\\uD800\\uDC0x\"", "invalid escape at line 1 column 13"},
      {"01", "invalid number at line 1 column 2"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e999", "number out of range at line 1 column 5"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{}\n\nx", "trailing characters at line 3 column 1"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

// 127 open containers are accepted and the 128th fails as it opens. Arrays and objects share the
// rule.
TEST(JsonSyntax, NestingStopsAtTheHundredTwentyEighthLevel) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(json::parse(ok).has_value());
  std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parse_error(deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  // Each {"a": takes 5 bytes, so the 128th brace is byte 127 * 5 + 1 = 636.
  EXPECT_EQ(parse_error(objects), "recursion limit exceeded at line 1 column 636");
}

// Integers keep full precision while they fit 64 bits. One step past either end,
// 18446744073709551616 or -9223372036854775809, they turn into Float instead of failing.
TEST(JsonSyntax, NumbersKeepTheirClass) {
  struct Case {
    std::string text;
    Value::Kind kind;
  };
  const Case cases[] = {
      {"0", Value::Kind::Unsigned},
      {"18446744073709551615", Value::Kind::Unsigned},
      {"18446744073709551616", Value::Kind::Float},
      {"-1", Value::Kind::Negative},
      {"-9223372036854775808", Value::Kind::Negative},
      {"-9223372036854775809", Value::Kind::Float},
      {"-0", Value::Kind::Float},
      {"5.0", Value::Kind::Float},
      {"1e3", Value::Kind::Float},
  };
  for (const auto& c : cases) {
    auto v = json::parse(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->kind(), c.kind) << c.text;
  }
  EXPECT_EQ(json::parse("-9223372036854775808")->as_negative(), INT64_MIN);
  // -0 is read as Float because an integer could not keep the sign.
  EXPECT_TRUE(std::signbit(json::parse("-0")->as_float()));
  // A number too small becomes zero, whereas one too large, such as 1e999, is an error.
  EXPECT_EQ(json::parse("1e-400")->as_float(), 0.0);
  EXPECT_EQ(json::parse("0.1")->as_float(), 0.1);
}

// Keys sort by unsigned bytes: B is 0x42, a is 0x61, b is 0x62, and é starts with 0xc3, so it
// comes last. With signed bytes it would come first.
TEST(JsonSyntax, ObjectsHoldSortedUniqueKeysLaterReplacingEarlier) {
  auto v = json::parse(R"({"b":1,"a":2,"é":3,"B":4,"a":5})");
  ASSERT_TRUE(v);
  std::vector<std::string> keys;
  for (const auto& [k, _] : v->as_object()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b", "é"}));
  // The a given last, 5, has replaced the earlier 2.
  EXPECT_EQ(v->find("a")->as_unsigned(), 5u);
  EXPECT_EQ(v->find("c"), nullptr);
}

TEST(JsonSyntax, EscapesDecodeToUtf8) {
  auto v = json::parse(R"("\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->as_string(), "\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
}

// The pairs around the limits fix where the layout changes: 1e15 is written out but 1e16 gets an
// exponent, and 0.00001 is written out but 0.0000015 is not. Whole numbers keep ".0", so they read
// back as Float and not as an integer.
TEST(JsonFloatText, ShortestDigitsLaidOutByExponent) {
  const std::pair<double, std::string> cases[] = {
      {3.0, "3.0"},
      {100.0, "100.0"},
      {0.5, "0.5"},
      {0.00001, "0.00001"},
      {1.5, "1.5"},
      {123.25, "123.25"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {0.0000015, "1.5e-6"},
      {2.5e-7, "2.5e-7"},
      {18446744073709551616.0, "1.8446744073709552e+19"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.0, "-2.0"},
      {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(json::format_float(value), text) << text;
}

// The slash, the byte 7f and the bytes of é must come out as they are.
TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
  EXPECT_EQ(json::write_compact(Value("\"\t\x01\xc3\xa9/\\\b\f\r\n\x1f\x7f")),
            "\"\\\"\\t\\u0001\xc3\xa9/\\\\\\b\\f\\r\\n\\u001f\x7f\"");
}

// Plain text is copied eight bytes at a time: a byte that needs its escape
// must be found at every place in and across those words, in long texts too.
TEST(JsonWriter, EscapesAtEveryPlaceOfALongText) {
  // The zero byte is built with a count, because a "\0" literal would convert to an empty string.
  const std::pair<std::string, std::string> escapes[] = {{"\"", "\\\""},
                                                         {"\\", "\\\\"},
                                                         {"\n", "\\n"},
                                                         {std::string(1, '\0'), "\\u0000"},
                                                         {"\x1f", "\\u001f"}};
  // 17 is two words of eight and one byte more; 9000 takes three of the 4096-byte pieces in
  // append_json_string.
  for (std::size_t length : {std::size_t{17}, std::size_t{9000}}) {
    const std::string plain(length, 'a');
    for (std::size_t at = 0; at < 17; ++at)
      for (const auto& [raw, escaped] : escapes) {
        // Tries 17 places from the start, 17 from the end, and 4088 to 4104 around the first piece
        // boundary. The last group lies outside the short text and is skipped.
        for (std::size_t place : {at, length - 1 - at, std::size_t{4096} + at - 8}) {
          if (place >= length) continue;
          std::string text = plain;
          text.replace(place, 1, raw);
          const std::string want =
              "\"" + plain.substr(0, place) + escaped + plain.substr(place + 1) + "\"";
          std::string got;
          json::append_json_string(got, text);
          ASSERT_EQ(got, want) << "length " << length << " at " << place;
          // put_json_string needs its room beforehand, so the string starts at the worst-case size
          // and is then cut to what was written.
          std::string room(json::longest_json_string(text.size()), '\0');
          room.resize(
              static_cast<std::size_t>(json::put_json_string(room.data(), text) - room.data()));
          ASSERT_EQ(room, want) << "length " << length << " at " << place;
        }
      }
  }
}

// The input has b before a, but both layouts write the keys sorted. Empty containers stay closed
// on one line even in the pretty form.
TEST(JsonWriter, CompactAndPrettyLayouts) {
  auto v = json::parse(R"({"b":[1,-2,2.5,true,null],"a":{},"c":[],"d":{"x":"y"}})");
  ASSERT_TRUE(v);
  EXPECT_EQ(json::write_compact(*v), R"({"a":{},"b":[1,-2,2.5,true,null],"c":[],"d":{"x":"y"}})");
  EXPECT_EQ(json::write_pretty(*v),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [\n"
            "    1,\n"
            "    -2,\n"
            "    2.5,\n"
            "    true,\n"
            "    null\n"
            "  ],\n"
            "  \"c\": [],\n"
            "  \"d\": {\n"
            "    \"x\": \"y\"\n"
            "  }\n"
            "}");
}

TEST(JsonWriter, WhatIsReadWritesBackUnchanged) {
  // This works only for texts already in the writer's own form: compact, keys sorted, and floats
  // spelled as it spells them, such as 1e+16.
  const char* texts[] = {R"([1,18446744073709551615,-9223372036854775808,0.5,1e+16,"a\\b"])",
                         R"({"a":{"b":{"c":[[],{}]}}})"};
  for (const char* text : texts) EXPECT_EQ(json::write_compact(*json::parse(text)), text);
}

}  // namespace
