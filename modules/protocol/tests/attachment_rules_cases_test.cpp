// The attachment rules against tests/fixtures/attachment-rules.json, the case
// file the pages' fake host applies: the same names, limits and signatures on
// both sides.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvalen/protocol/validation.hpp"
#include "fixture_file.hpp"

using namespace corvalen::protocol;
namespace json = corvalen::json;
using fixture_file::member;

namespace {

// The function-local static reads and parses the case file on the first call and keeps it until
// the program ends, so references into it stay valid after the call.
const json::Value& rules() {
  static const json::Value value = fixture_file::read("attachment-rules.json");
  return value;
}

// A missing key gives a null value and a recorded failure rather than a crash, which is why the
// tests assert the kind before they iterate.
const json::Value& cases(std::string_view key) {
  return member(member(rules(), "cases"), key);
}

// Takes two digits at a time, so "8950" gives the bytes 0x89 and 0x50. An odd last digit is
// dropped, and a pair that does not start with a hex digit makes std::stoul throw.
std::vector<std::uint8_t> hex_bytes(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(
        static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

TEST(AttachmentRuleCases, EveryExtensionOfTheTableInEitherCase) {
  ASSERT_TRUE(member(rules(), "extensions").is_object());
  for (const auto& [ext, mime] : member(rules(), "extensions").as_object()) {
    EXPECT_EQ(mime_from_extension("file." + ext), mime.as_string()) << ext;
    EXPECT_EQ(mime_from_extension("FILE." + upper(ext)), mime.as_string()) << ext;
    // Every type an extension names is allowed, up to the limit.
    EXPECT_TRUE(validate_attachment("f." + ext, mime.as_string(), 1).empty()) << ext;
  }
  EXPECT_EQ(member(rules(), "sizeLimit").as_unsigned(), kAttachmentSizeLimit);
  EXPECT_EQ(mime_from_extension("file.unknown"), member(rules(), "fallbackType").as_string());
}

TEST(AttachmentRuleCases, NamesChecksAndPaths) {
  ASSERT_TRUE(cases("names").is_array());
  for (const auto& row : cases("names").as_array())
    EXPECT_EQ(mime_from_extension(row.as_array()[0].as_string()), row.as_array()[1].as_string())
        << row.as_array()[0].as_string();

  // The whole error list is compared, so the order and number of the messages count as well as
  // their wording.
  for (const auto& row : cases("checks").as_array()) {
    std::vector<std::string> want;
    for (const auto& e : member(row, "errors").as_array()) want.push_back(e.as_string());
    EXPECT_EQ(validate_attachment(member(row, "name").as_string(), member(row, "mime").as_string(),
                                  member(row, "size").as_unsigned()),
              want)
        << member(row, "name").as_string() << " " << member(row, "size").as_unsigned();
  }

  for (const auto& row : cases("paths").as_array())
    EXPECT_EQ(is_safe_attachment_path(row.as_array()[0].as_string()), row.as_array()[1].as_bool())
        << row.as_array()[0].as_string();
}

TEST(AttachmentRuleCases, LeadingBytes) {
  ASSERT_TRUE(cases("contents").is_array());
  for (const auto& row : cases("contents").as_array()) {
    const auto head = hex_bytes(member(row, "hex").as_string());
    EXPECT_EQ(content_matches_mime(head, member(row, "mime").as_string()),
              member(row, "matches").as_bool())
        << member(row, "mime").as_string() << " " << member(row, "hex").as_string();
  }
  // Each signature of the table, followed by more bytes, is taken for its type.
  for (const auto& [mime, starts] : member(rules(), "signatures").as_object())
    for (const auto& start : starts.as_array()) {
      std::string hex = start.as_string();
      for (char& c : hex)
        if (c == '?') c = '0';
      auto head = hex_bytes(hex + "0000");
      EXPECT_TRUE(content_matches_mime(head, mime)) << mime << " " << start.as_string();
    }
}

}  // namespace
