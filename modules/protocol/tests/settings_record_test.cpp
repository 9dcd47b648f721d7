// The settings record: its defaults, the values of missing keys in both forms,
// and the compact text that change detection and command results rely on.
#include <gtest/gtest.h>

#include "corvalen/protocol/settings.hpp"

namespace json = corvalen::json;
using namespace corvalen::protocol;

namespace {

// What a reader gives every field but the three required ones when the key is
// missing: the defaults, except the format version and the preset.
Settings missing_key_record(Theme theme, bool reduced_motion, bool telemetry) {
  // Copying the defaults covers the optional fields. The version and the preset are then
  // overwritten, because a reader gives 0 and an empty text for them where the default record has
  // version 1 and a preset of its own.
  Settings s = default_settings();
  s.theme = theme;
  s.reduced_motion = reduced_motion;
  s.telemetry = telemetry;
  s.settings_version = 0;
  s.theme_preset = "";
  return s;
}

// Pins the beginning, one middle stretch, the end and the total length, so most changes to a field
// or a default show up without the whole text being spelled out.
TEST(SettingsRecord, DefaultCompactText) {
  const std::string text = write_settings_json(default_settings());
  // A new field or a default of another length changes this number, which then has to be updated
  // on purpose.
  EXPECT_EQ(text.size(), 1854u);
  EXPECT_TRUE(text.starts_with(
      R"({"theme":"dark","reducedMotion":false,"telemetry":false,"notifications":true,"accent":"cyan","fontSize":"md",)"));
  EXPECT_NE(
      text.find(
          R"("customTheme":{"enabled":false,"name":"","mode":"dark","tokens":{}},"themePresets":[],"focusMode":"normal",)"),
      std::string::npos);
  EXPECT_TRUE(text.ends_with(
      R"("disabledSounds":[],"orderSpeech":false,"speechVoice":"","speechRate":100})"));

  // The result writer appends: what the buffer already holds must stay, and the outer brace is
  // left for the caller to close.
  std::string buffer = R"({"settings":)";
  write_settings_result_json(default_settings(), buffer);
  EXPECT_EQ(buffer, R"({"settings":)" + text);
}

TEST(SettingsRecord, MissingKeysInBothFormsAgreeWithDefaults) {
  // Light theme and telemetry on differ from the defaults, which proves that the required values
  // are really read. The array form gives the same three by position.
  const Settings expected = missing_key_record(Theme::Light, false, true);
  auto object =
      json::from_text<Settings>(R"({"theme":"light","reducedMotion":false,"telemetry":true})");
  ASSERT_TRUE(object) << object.error().message;
  EXPECT_EQ(*object, expected);
  auto array = json::from_value<Settings>(json::Value::array({"light", false, true}));
  ASSERT_TRUE(array) << array.error().message;
  EXPECT_EQ(*array, expected);

  // Spot checks against the table, so a slip in both the record and the field
  // table does not go unnoticed.
  EXPECT_EQ(expected.speech_volume, 80);
  EXPECT_EQ(expected.speech_rate, 100);
  EXPECT_EQ(expected.member_pane_width, 224);
  EXPECT_EQ(expected.ptt_release_ms, 200);
  EXPECT_EQ(expected.quiet_start_hour, 22);
  EXPECT_EQ(expected.quiet_end_hour, 8);
  EXPECT_EQ(expected.custom_theme, (CustomTheme{false, "", "dark", {}}));
}

// Field order, as the writers put the keys.
std::vector<std::string_view> field_keys() {
  // Taken from the table of the JSON layer, so a new field joins the prefix test below without an
  // edit here.
  const auto& keys = json::detail::Table<Settings>::keys;
  return {keys.begin(), keys.end()};
}

// An array may stop early, and the fields it does not reach must then read as missing keys do.
TEST(SettingsRecord, ArrayPrefixesReadLikeObjectsWithTheSameMembers) {
  Settings full = default_settings();
  full.theme = Theme::System;
  full.reduced_motion = true;
  // Seven is neither the 0 of a missing key nor the default 1, so a prefix that reaches this field
  // differs visibly from one that does not.
  full.settings_version = 7;
  full.theme_preset = "charcoal";
  // The last field in the order, so its value of 1 appears just in the full-length prefix.
  full.speech_rate = 1;
  full.registered_games = {{"g", "Game", "g.exe", false}};
  auto object = json::parse(write_settings_json(full));
  ASSERT_TRUE(object);
  const auto keys = field_keys();
  // Stops the test on a mismatch, since the loop indexes the keys up to this count.
  ASSERT_EQ(keys.size(), kSettingsFieldCount);
  // Starts at three because the first three fields are required.
  for (std::size_t n = 3; n <= kSettingsFieldCount; ++n) {
    json::Value::Array elements;
    json::Value::Object members;
    for (std::size_t i = 0; i < n; ++i) {
      // The element goes into both containers, so that the two forms differ in shape and not in
      // content.
      elements.push_back(*object->find(keys[i]));
      members.emplace_back(std::string(keys[i]), *object->find(keys[i]));
    }
    auto from_array = json::from_value<Settings>(json::Value(std::move(elements)));
    auto from_object = json::from_value<Settings>(json::Value(std::move(members)));
    ASSERT_TRUE(from_array && from_object) << n;
    EXPECT_EQ(*from_array, *from_object) << n;
  }
  EXPECT_EQ(*json::from_value<Settings>(*object), full);
}

TEST(SettingsRecord, CompactTextEscapesOnlyWhatJsonRequires) {
  Settings s = default_settings();
  s.speech_voice = "q\"b\\n\nt\t\x01/\u00e9\x7f";
  // Given out of order to show that tokens are written sorted by key.
  s.custom_theme.tokens = {{"panel", "#000000"}, {"bg", "#111111"}, {"accent", "#222222"}};
  const std::string text = write_settings_json(s);
  EXPECT_NE(text.find(R"("speechVoice":"q\"b\\n\nt\t\u0001/)"
                      "\u00e9\x7f\""),
            std::string::npos);
  EXPECT_NE(text.find(R"("tokens":{"accent":"#222222","bg":"#111111","panel":"#000000"})"),
            std::string::npos);
}

TEST(SettingsRecord, TextTellsApartListOrderAndVersion) {
  Settings a = default_settings();
  a.registered_games = {{"a", "A", "a.exe", true}, {"b", "B", "b.exe", true}};
  Settings b = a;
  // Swapping two games must change the text, since change detection compares texts and would
  // otherwise miss a new order.
  std::swap(b.registered_games[0], b.registered_games[1]);
  EXPECT_NE(write_settings_json(a), write_settings_json(b));
  b = a;
  // The version by itself must show too, or raising it from 0 to 1 would go unnoticed.
  b.settings_version = 0;
  EXPECT_NE(write_settings_json(a), write_settings_json(b));
  const std::string text = write_settings_json(a);
  EXPECT_NE(text.find(R"("registeredGames":[{"id":"a","name":"A","exe":"a.exe","share":true},)"
                      R"({"id":"b","name":"B","exe":"b.exe","share":true}],)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("settingsVersion":1,)"), std::string::npos) << text;
}

}  // namespace
