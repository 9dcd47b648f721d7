// The text of settings.json: the strict reader's accept and reject rules, and the
// exact bytes of the pretty writer.
#include <gtest/gtest.h>

#include "corvalen/protocol/settings_text.hpp"

using namespace corvalen::protocol;

namespace {

// The three required members without braces, so that cases can put text before, between or after
// them and still fail for the reason under test alone.
constexpr std::string_view kTextBase = R"("theme":"dark","reducedMotion":false,"telemetry":false)";

// Adds the comma itself, so the members must not be empty; the text would otherwise end in ",}",
// which the reader refuses.
std::string text_with_base(std::string_view members) {
  return "{" + std::string(kTextBase) + "," + std::string(members) + "}";
}

// Depth 2 gives "[[]]". The test uses 500 levels to show that skipping an unknown key copes with
// deep nesting.
std::string nested_arrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Checks just whether a text is readable; the values that come out are checked in the next test.
TEST(SettingsText, ReaderAcceptsAndRejects) {
  // The reader checks types and widths, not sensible ranges: uiScale 250 and 255 are read and left
  // to the normaliser, while 256 does not fit the field. Repeated keys are refused in the record
  // and its member records, but allowed among unknown keys and inside a token map.
  const std::pair<std::string, bool> cases[] = {
      {"{" + std::string(kTextBase) + "}", true},
      {" \r\n\t{" + std::string(kTextBase) + "} \n", true},
      {"{}", false},
      {"{", false},
      {"", false},
      // Repeated keys fail before their value is read, even an equal or broken one.
      {text_with_base(R"("theme":"dark")"), false},
      {text_with_base(R"("theme":tru)"), false},
      {text_with_base(R"("\u0074heme":"dark")"), false},
      {R"({"\u0074heme":"light","reducedMotion":false,"telemetry":false})", true},
      {R"({"Theme":"dark","reducedMotion":false,"telemetry":false})", false},
      // Separators, comments and whitespace that JSON does not allow.
      {"{" + std::string(kTextBase) + ",}", false},
      {R"({"theme":"dark" "reducedMotion":false,"telemetry":false})", false},
      {R"({"theme" "dark","reducedMotion":false,"telemetry":false})", false},
      {"{/* c */" + std::string(kTextBase) + "}", false},
      {"{\f" + std::string(kTextBase) + "}", false},
      {"{\u00a0" + std::string(kTextBase) + "}", false},
      {"\xef\xbb\xbf{" + std::string(kTextBase) + "}", false},
      {"{" + std::string(kTextBase) + "}{}", false},
      // Unknown keys: skipped at any depth and any number of times, but checked.
      {text_with_base(R"("x":{"a":[1,{"b":[true,null,"s",-1.5e3]}],"c":{}},"x":[])"), true},
      {text_with_base(R"("x":)" + nested_arrays(500)), true},
      {text_with_base(R"("x":[1e400,-1e-400,123456789012345678901234567890])"), true},
      {text_with_base(R"("x":[1,])"), false},
      {text_with_base(R"("x":tru)"), false},
      {text_with_base(R"("x":{"a" 1})"), false},
      // Types and widths.
      {R"({"theme":"dark","reducedMotion":1,"telemetry":false})", false},
      {R"({"theme":"blue","reducedMotion":false,"telemetry":false})", false},
      {R"({"theme":0,"reducedMotion":false,"telemetry":false})", false},
      {R"({"theme":{},"reducedMotion":false,"telemetry":false})", false},
      {R"({"theme":{"light":null},"reducedMotion":false,"telemetry":false})", true},
      {R"({"theme":{"light":1},"reducedMotion":false,"telemetry":false})", false},
      {R"({"theme":{"light":null,"dark":null},"reducedMotion":false,"telemetry":false})", false},
      {text_with_base(R"("uiScale":250)"), true},
      {text_with_base(R"("uiScale":255)"), true},
      {text_with_base(R"("uiScale":256)"), false},
      {text_with_base(R"("uiScale":-1)"), false},
      {text_with_base(R"("uiScale":3.0)"), false},
      {text_with_base(R"("uiScale":1e2)"), false},
      {text_with_base(R"("uiScale":-0)"), false},
      {text_with_base(R"("uiScale":1e400)"), false},
      {text_with_base(R"("uiScale":07)"), false},
      {text_with_base(R"("uiScale":"7")"), false},
      {text_with_base(R"("settingsVersion":4294967295)"), true},
      {text_with_base(R"("settingsVersion":4294967296)"), false},
      {text_with_base(R"("accent":"")"), true},
      {text_with_base(R"("accent":null)"), false},
      {text_with_base("\"accent\":\"\xff\""), false},
      {text_with_base(R"("accent":"\ud800")"), false},
      {text_with_base(R"("disabledSounds":null)"), false},
      {text_with_base(R"("disabledSounds":["join",1])"), false},
      // Member record lists.
      {text_with_base(R"("themePresets":[ 
 ])"),
       true},
      {text_with_base(R"("themePresets":[{"name":"a"},{"name":"a"}])"), true},
      {text_with_base(R"("themePresets":[{"name":"a"},])"), false},
      {text_with_base(R"("themePresets":[{"name":"a"} {"name":"b"}])"), false},
      {text_with_base(R"("themePresets":[{"name":"a"},)"), false},
      {text_with_base(R"("themePresets":[{"name":"a"})"), false},
      {text_with_base(R"("themePresets":[null])"), false},
      {text_with_base(R"("themePresets":[["a"]])"), true},
      {text_with_base(R"("themePresets":[[]])"), false},
      {text_with_base(R"("registeredGames":[["g","G","g.exe"]])"), true},
      {text_with_base(R"("registeredGames":[["g","G"]])"), false},
      {text_with_base(R"("registeredGames":[["g","G","g.exe",true,1]])"), false},
      {text_with_base(R"("registeredGames":[{"id":"g","name":"G","exe":"g.exe","exe":"h.exe"}])"),
       false},
      {text_with_base(R"("registeredGames":[{"id":"g","name":"G","path":"x"}])"), false},
      {text_with_base(R"("savedCommunities":[{"key":"a","key":"b"}])"), false},
      {text_with_base(R"("savedCommunities":[["a"],["b"],[1]])"), false},
      {text_with_base(R"("savedCommunities":null)"), false},
      {text_with_base(R"("customTheme":{"tokens":{"bg":"#111111","bg":"#222222"}})"), true},
      {text_with_base(R"("customTheme":{"mode":"a","mode":"b"})"), false},
      {text_with_base(R"("customTheme":[true,"n","dark",{},1])"), false},
      {text_with_base(R"("customTheme":null)"), false},
  };
  // The text itself is the failure message, since the rows carry no names.
  for (const auto& [text, readable] : cases)
    EXPECT_EQ(read_settings_text(text).has_value(), readable) << text;
}

// Covers what accepted texts turn into, mainly where a key is missing, repeated or left out of an
// array.
TEST(SettingsText, ReaderValues) {
  auto minimal = read_settings_text(R"({"theme":"dark","reducedMotion":true,"telemetry":false})");
  ASSERT_TRUE(minimal);
  // Zero marks a text without a version, unlike the 1 of a fresh default record; the normaliser
  // later raises it.
  EXPECT_EQ(minimal->settings_version, 0u);
  EXPECT_EQ(minimal->theme_preset, "");
  EXPECT_EQ(minimal->disabled_sounds, std::vector<std::string>{});
  EXPECT_TRUE(minimal->reduced_motion);

  auto repeated_token = read_settings_text(
      text_with_base(R"("customTheme":{"tokens":{"bg":"#111111","bg":"#222222"}})"));
  ASSERT_TRUE(repeated_token);
  // The last of two equal token keys wins.
  EXPECT_EQ(repeated_token->custom_theme.tokens, (TokenMap{{"bg", "#222222"}}));

  auto games = std::string(R"("registeredGames":[)");
  // Forty games are more than the normaliser keeps, and the entries are all alike. The reader must
  // still return them all, because capping and removing repeats is not its job.
  for (int i = 0; i < 40; ++i) games += (i ? "," : "") + std::string(R"(["g","G","g.exe"])");
  auto forty = read_settings_text(text_with_base(games + "]"));
  ASSERT_TRUE(forty);
  EXPECT_EQ(forty->registered_games.size(), 40u);
  // The array form left out the fourth element, and a missing share reads as true.
  EXPECT_TRUE(forty->registered_games[0].share);

  auto short_array = read_settings_text(R"(["light",false,true])");
  ASSERT_TRUE(short_array);
  EXPECT_EQ(short_array->theme, Theme::Light);
  EXPECT_EQ(short_array->settings_version, 0u);
  // Two elements leave telemetry without a value, and it is one of the required fields.
  EXPECT_FALSE(read_settings_text(R"(["light",false])"));
  EXPECT_FALSE(read_settings_text(R"([])"));
}

// A record that uses every kind of member, with texts that need escaping.
Settings rich_record() {
  // Shared by the byte test and the array test below. Its members are mostly non-default, so a
  // field lost on the way back is noticed.
  Settings s = default_settings();
  s.theme = Theme::Light;
  s.speech_voice = "q\"b\\\t\u00e9\x01";
  // The tokens are listed out of order on purpose; the written text must have them sorted.
  s.custom_theme = {
      true, "Mine", "light", {{"panel", "#000000"}, {"bg", "#111111"}, {"accent", "#222222"}}};
  s.theme_presets = {{"One", {{"text", "#ffffff"}, {"bg", "#000000"}}}, {"Two", {}}};
  // A share of false has to be written and read back, as a missing one would turn into true.
  s.registered_games = {{"sc", "Star", "Star.exe", false}};
  s.saved_communities = {{"k", "Name", "", "", ""}};
  s.disabled_sounds = {"join", "mute"};
  return s;
}

// Fixes the layout of the file: two spaces per level, one member per line, and nothing after the
// closing brace, not even a line break.
TEST(SettingsText, PrettyFileBytes) {
  const std::string defaults = write_settings_file_json(default_settings());
  EXPECT_TRUE(defaults.starts_with("{\n  \"theme\": \"dark\",\n  \"reducedMotion\": false,"));
  EXPECT_TRUE(defaults.ends_with("\n  \"speechRate\": 100\n}"));
  // Empty maps and lists stay on one line as {} and [], while the object around them is spread
  // out.
  EXPECT_NE(
      defaults.find("\n  \"customTheme\": {\n    \"enabled\": false,\n    \"name\": \"\",\n"
                    "    \"mode\": \"dark\",\n    \"tokens\": {}\n  },\n  \"themePresets\": [],\n"),
      std::string::npos);
  EXPECT_NE(defaults.find("\n  \"settingsVersion\": 1,\n"), std::string::npos);
  EXPECT_NE(defaults.find("\n  \"disabledSounds\": [],\n"), std::string::npos);

  const std::string rich = write_settings_file_json(rich_record());
  EXPECT_NE(
      rich.find("\n    \"tokens\": {\n      \"accent\": \"#222222\",\n      \"bg\": \"#111111\",\n"
                "      \"panel\": \"#000000\"\n    }\n  },\n"),
      std::string::npos);
  // Here the nesting is deepest: a token map inside a preset inside a list, with its keys eight
  // spaces in.
  EXPECT_NE(
      rich.find("\n  \"themePresets\": [\n    {\n      \"name\": \"One\",\n      \"tokens\": {\n"
                "        \"bg\": \"#000000\",\n        \"text\": \"#ffffff\"\n      }\n    },\n"
                "    {\n      \"name\": \"Two\",\n      \"tokens\": {}\n    }\n  ],\n"),
      std::string::npos);
  EXPECT_NE(rich.find("\n      \"iconImage\": \"\"\n    }\n  ],\n"), std::string::npos);
  EXPECT_NE(rich.find("\n  \"speechVoice\": \"q\\\"b\\\\\\t\u00e9\\u0001\",\n"), std::string::npos);
  // Lines end in a bare line feed on every platform, so equal records give equal bytes.
  EXPECT_EQ(rich.find('\r'), std::string::npos);

  // Reading a file and writing it again must give the same bytes, so a load and save without a
  // change leaves the file as it was.
  for (const std::string& text : {defaults, rich}) {
    auto back = read_settings_text(text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(write_settings_file_json(*back), text);
  }
  // The loop compares texts; this compares the record itself, which would also catch a member that
  // the writer leaves out.
  EXPECT_EQ(*read_settings_text(rich), rich_record());
}

TEST(SettingsText, ArrayFormReadsLikeTheObjectForm) {
  // The compact text's values, in field order, as the array form.
  const Settings record = rich_record();
  // Parsed into a generic value first, so that members can be fetched by key and put in field
  // order.
  auto object = corvalen::json::parse(write_settings_json(record));
  ASSERT_TRUE(object);
  corvalen::json::Value::Array elements;
  // The array form carries no keys, so the position must follow the field table exactly.
  for (auto key : corvalen::json::detail::Table<Settings>::keys)
    elements.push_back(*object->find(key));
  const std::string array_text = corvalen::json::write_pretty(corvalen::json::Value(elements));
  auto from_array = read_settings_text(array_text);
  ASSERT_TRUE(from_array) << from_array.error().message;
  EXPECT_EQ(*from_array, record);

  // Takes off the closing bracket and adds one element more than there are fields. The reader has
  // to refuse it rather than ignore the surplus.
  std::string longer = array_text.substr(0, array_text.size() - 1) + ",1]";
  // Compares the first 19 characters, the length of the expected phrase, so whatever the message
  // adds after it does not matter.
  EXPECT_EQ(read_settings_text(longer).error().message.substr(0, 19), "trailing characters");
  // With the array already full, a comma before the bracket must be reported as a trailing comma
  // and not as a surplus element.
  std::string trailing_comma = array_text.substr(0, array_text.size() - 1) + ",]";
  EXPECT_EQ(read_settings_text(trailing_comma).error().message.substr(0, 14), "trailing comma");
}

}  // namespace
