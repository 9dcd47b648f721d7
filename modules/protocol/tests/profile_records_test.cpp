// The profile records: defaults, reading failures, both written forms, and the
// colour of a new profile.
#include <gtest/gtest.h>

#include <set>

#include "corvalen/protocol/profile.hpp"
#include "corvalen/protocol/sha256.hpp"

namespace json = corvalen::json;
using namespace corvalen::protocol;

namespace {

// The four required members in the order they are written, without braces, so that the same text
// serves for building input and for comparing output.
constexpr std::string_view kRequired =
    R"("id":"usr_1","displayName":"Ann","createdAt":"t","avatarColor":"#35e0e0")";

// The comma is added only when something follows, since JSON does not allow a trailing one.
std::string with_required(std::string_view more) {
  std::string text = "{" + std::string(kRequired);
  if (!more.empty()) text += "," + std::string(more);
  return text + "}";
}

std::string record_read_error(std::string_view text) {
  auto r = read_user_profile_text(text);
  return r ? "<read>" : r.error().message;
}

}  // namespace

TEST(ProfileRecords, RequiredKeysOnlyTakeDefaultsAndWriteAllMembers) {
  // The seven optional members come out in the written form even though the input had none of
  // them.
  auto p = read_user_profile_text(with_required(""));
  ASSERT_TRUE(p);
  EXPECT_EQ(write_user_profile_json(*p),
            "{" + std::string(kRequired) +
                R"(,"customStatus":null,"bio":"","avatarImageKey":"","bannerImageKey":"",)"
                R"("revision":0,"updatedAt":"","sync":[]})");
  // Four elements in field order are enough for the array form, and they give the same record as
  // the object.
  auto array = read_user_profile_text(R"(["usr_1","Ann","t","#35e0e0"])");
  ASSERT_TRUE(array);
  EXPECT_EQ(*array, *p);
}

TEST(ProfileRecords, FileFormIsPretty) {
  UserProfile p;
  p.id = "usr_1";
  p.display_name = "Ann";
  p.created_at = "t";
  p.avatar_color = "#35e0e0";
  p.custom_status = CustomStatus{std::nullopt, "Away"};
  // The largest 64-bit unsigned value. A detour through a double would round it, so this shows
  // that the digits survive writing and reading.
  p.revision = 18446744073709551615u;
  p.sync = {{"srv", "acc", 2, "m", "u"}};
  // The file form indents by two spaces, puts one member on a line and ends without a line break.
  // Nested records and lists follow the same layout.
  EXPECT_EQ(write_user_profile_file_json(p),
            "{\n  \"id\": \"usr_1\",\n  \"displayName\": \"Ann\",\n  \"createdAt\": \"t\",\n"
            "  \"avatarColor\": \"#35e0e0\",\n  \"customStatus\": {\n    \"emoji\": null,\n"
            "    \"text\": \"Away\"\n  },\n  \"bio\": \"\",\n  \"avatarImageKey\": \"\",\n"
            "  \"bannerImageKey\": \"\",\n  \"revision\": 18446744073709551615,\n"
            "  \"updatedAt\": \"\",\n  \"sync\": [\n    {\n      \"server\": \"srv\",\n"
            "      \"accountId\": \"acc\",\n      \"syncedLocalRevision\": 2,\n"
            "      \"seenRemoteMarker\": \"m\",\n      \"lastSyncedAt\": \"u\"\n    }\n  ]\n}");
  auto back = read_user_profile_text(write_user_profile_file_json(p));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
}

TEST(ProfileRecords, ReadingFailures) {
  // Required fields are checked in field order, so a text without displayName and avatarColor
  // names displayName. A null customStatus counts as given, which makes the second one a
  // duplicate. Null is fine for customStatus but not for the strings or the sync list. A revision
  // of -1 is a number out of range, "invalid value", whereas 1.5 is the wrong kind, "invalid
  // type".
  const std::pair<std::string, std::string> cases[] = {
      {R"({"id":"u","displayName":"A","createdAt":"t"})", "missing field `avatarColor`"},
      {R"({"id":"u","createdAt":"t"})", "missing field `displayName`"},
      {with_required(R"("customStatus":null,"customStatus":{"text":"x"})"),
       "duplicate field `customStatus`"},
      {with_required(R"("customStatus":{"emoji":"x"})"), "missing field `text`"},
      {with_required(R"("customStatus":[])"),
       "invalid length 1, expected struct CustomStatus with 2 elements"},
      {with_required(R"("customStatus":"Away")"),
       "invalid type: string \"Away\", expected struct CustomStatus"},
      {with_required(R"("bio":null)"), "invalid type: null, expected a string"},
      {with_required(R"("avatarImageKey":null)"), "invalid type: null, expected a string"},
      {with_required(R"("sync":null)"), "invalid type: null, expected a sequence"},
      {with_required(R"("revision":-1)"), "invalid value: integer `-1`, expected u64"},
      {with_required(R"("revision":1.5)"), "invalid type: floating point `1.5`, expected u64"},
      {with_required(
           R"("sync":[{"server":"s","accountId":"a","syncedLocalRevision":1,"seenRemoteMarker":"m"}])"),
       "missing field `lastSyncedAt`"},
      {with_required(R"("sync":[["s","a",1]])"),
       "invalid length 3, expected struct ProfileSyncState with 5 elements"},
      {R"(["usr_1","Ann","t"])", "invalid length 3, expected struct UserProfile with 11 elements"},
      {"true", "invalid type: boolean `true`, expected struct UserProfile"},
  };
  for (const auto& [text, error] : cases) {
    const std::string got = record_read_error(text);
    // The column differs from text to text, so only the message and the start of the position are
    // compared.
    EXPECT_TRUE(got.starts_with(error + " at line 1 column ")) << text << "\n" << got;
  }
}

TEST(ProfileRecords, StatusFormsAndUnknownMembers) {
  // The status may itself be an array inside an object-form profile. The unknown member, nested
  // values included, is skipped and does not come back when the profile is written.
  auto p = read_user_profile_text(with_required(
      R"("customStatus":[null,"Away"],"extra":{"x":[1,2]},"revision":18446744073709551615)"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->custom_status, (CustomStatus{std::nullopt, "Away"}));
  EXPECT_EQ(p->revision, 18446744073709551615u);
  EXPECT_EQ(write_user_profile_json(*p).find("extra"), std::string::npos);
  // An emoji that was left out is written as null, so the written status has both members.
  auto no_emoji = read_user_profile_text(with_required(R"("customStatus":{"text":"Hi"})"));
  ASSERT_TRUE(no_emoji);
  EXPECT_NE(write_user_profile_json(*no_emoji).find(R"("customStatus":{"emoji":null,"text":"Hi"})"),
            std::string::npos);
}

TEST(ProfileRecords, NewProfileColourFollowsTheId) {
  // The number is the base-31 sum of the character codes: 97*961 + 98*31 + 99 = 96354. It divides
  // evenly by 6, which selects the first colour.
  EXPECT_EQ(avatar_color_for("abc"), "#35e0e0");  // 96354 % 6 == 0
  const UserProfile p = new_user_profile("New User");
  EXPECT_TRUE(p.id.starts_with("usr_"));
  EXPECT_EQ(p.display_name, "New User");
  // The colour depends on the id alone, so it can be worked out again from a stored profile.
  EXPECT_EQ(p.avatar_color, avatar_color_for(p.id));
  // Equal strings, so a new profile does not look as if it had been changed after it was made.
  EXPECT_EQ(p.created_at, p.updated_at);
  EXPECT_EQ(p.revision, 0u);
  EXPECT_FALSE(p.custom_status);
  EXPECT_TRUE(p.sync.empty() && p.bio.empty() && p.avatar_image_key.empty());
  // Spread over the palette: many ids use more than one colour.
  std::set<std::string_view> colours;
  // The ids differ from run to run, so the test asks for more than one colour and not for the full
  // palette.
  for (int i = 0; i < 60; ++i) colours.insert(avatar_color_for(new_user_profile("x").id));
  EXPECT_GT(colours.size(), 1u);
}

TEST(ProfileRecords, SyncPlanWrittenForm) {
  // The decision is written as a snake_case string, and the plan's members follow the order of the
  // initialiser.
  ProfileSyncPlan plan{SyncDecision::UpToDate, "s", "a", 4, 4, "t", "m", "m"};
  EXPECT_EQ(
      write_profile_sync_plan_json(plan),
      R"({"decision":"up_to_date","server":"s","accountId":"a","localRevision":4,)"
      R"("syncedLocalRevision":4,"localUpdatedAt":"t","remoteMarker":"m","seenRemoteMarker":"m"})");
}

TEST(Sha256, KnownDigests) {
  // Both messages are short enough to be padded into a single 64-byte block. The digest is 64
  // lowercase hex digits.
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
