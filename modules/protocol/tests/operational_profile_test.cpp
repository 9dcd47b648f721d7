// The `current` argument of the push payload command and the payload written back.
#include <gtest/gtest.h>

#include <optional>

#include "corvalen/protocol/operational_profile.hpp"

namespace json = corvalen::json;
using namespace corvalen::protocol;

namespace {

// Reads through an optional, as the argument may be null: null counts as read, with no profile
// inside. Text that is not JSON gets its own answer, so a typing mistake in a case is not taken
// for a decoder error.
std::string profile_read_error_text(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "<bad test json>";
  auto r = json::from_value<std::optional<OperationalProfile>>(*value);
  return r ? "<read>" : r.error().message;
}

// The seven required members without their braces, so that a case can append further members
// before closing the object.
constexpr std::string_view kSeven =
    R"("accountId":"a","callsign":"c","preferredRole":"r","handle":"h","bio":"b","visibility":"v","updatedAt":"t")";

}  // namespace

TEST(OperationalProfile, ReadingFailures) {
  // Member names are case-sensitive, so "AccountId" leaves accountId missing. If several are
  // missing, the first in field order is reported: the text without accountId and bio names
  // accountId. An array needs the seven required values and may hold up to 15; six are too few,
  // and sixteen are refused as surplus.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "missing field `accountId`"},
      {R"({"accountId":"a","callsign":"c","preferredRole":"r","handle":"h","bio":"b","visibility":"v"})",
       "missing field `updatedAt`"},
      {R"({"callsign":"c","preferredRole":"r","handle":"h","visibility":"v","updatedAt":"t"})",
       "missing field `accountId`"},
      {R"({"accountId":"a","callsign":"c","preferredRole":"r","handle":"h","bio":null,"visibility":"v","updatedAt":"t"})",
       "invalid type: null, expected a string"},
      {"{" + std::string(kSeven) + R"(,"accentColor":5})",
       "invalid type: integer `5`, expected a string"},
      {R"({"AccountId":"a","callsign":"c","preferredRole":"r","handle":"h","bio":"b","visibility":"v","updatedAt":"t"})",
       "missing field `accountId`"},
      {R"(["a","c","r","h","b","v"])",
       "invalid length 6, expected struct OperationalProfile with 15 elements"},
      {R"(["a","c","r","h","b","v","t","","","","","","","","",""])",
       "invalid length 16, expected fewer elements in array"},
      {R"(["a","c","r",4,"b","v","t"])", "invalid type: integer `4`, expected a string"},
      {"7", "invalid type: integer `7`, expected struct OperationalProfile"},
      {R"("text")", "invalid type: string \"text\", expected struct OperationalProfile"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(profile_read_error_text(text), error) << text;
  EXPECT_EQ(profile_read_error_text("null"), "<read>");
}

TEST(OperationalProfile, PayloadCarriesThirteenFields) {
  // The object and the seven-element array must give the same record, with the eight optional
  // fields empty.
  auto seven = json::from_value<OperationalProfile>(*json::parse("{" + std::string(kSeven) + "}"));
  ASSERT_TRUE(seven);
  auto array =
      json::from_value<OperationalProfile>(*json::parse(R"(["a","c","r","h","b","v","t"])"));
  ASSERT_TRUE(array);
  EXPECT_EQ(*array, *seven);
  EXPECT_EQ(seven->voice_line_name, "");
  // The payload leaves out accountId and updatedAt, so 15 fields become 13. Empty ones are written
  // as "" and not dropped.
  const std::string written =
      write_profile_push_payload_json(payload_from_operational_profile(*seven));
  EXPECT_EQ(
      written,
      R"({"callsign":"c","preferredRole":"r","handle":"h","bio":"b","visibility":"v",)"
      R"("avatarImage":"","bannerImage":"","accentColor":"","voiceLine":"","voiceLineName":"",)"
      R"("declaredFleet":"","preferredAssetId":"","preferredLoadout":""})");
  // A record with nothing set still writes all thirteen keys, including those that are required
  // when reading.
  EXPECT_EQ(
      write_profile_push_payload_json(payload_from_operational_profile({})),
      R"({"callsign":"","preferredRole":"","handle":"","bio":"","visibility":"",)"
      R"("avatarImage":"","bannerImage":"","accentColor":"","voiceLine":"","voiceLineName":"",)"
      R"("declaredFleet":"","preferredAssetId":"","preferredLoadout":""})");
}

TEST(OperationalProfile, FieldIndex) {
  // The index is the position in the array form, counted from 0. A name that is not a field gives
  // 15, the number of fields, so a caller must compare with that before using the result.
  // "accountIdx" shows that the whole name has to match, not just its beginning.
  EXPECT_EQ(operational_profile_field_index("accountId"), 0u);
  EXPECT_EQ(operational_profile_field_index("updatedAt"), 6u);
  EXPECT_EQ(operational_profile_field_index("preferredLoadout"), 14u);
  EXPECT_EQ(operational_profile_field_index("AccountId"), 15u);
  EXPECT_EQ(operational_profile_field_index("accountIdx"), 15u);
}
