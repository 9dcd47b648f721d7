// The `settings` argument of `update_settings`: what it accepts, and the exact
// rejection texts that reach the pages, in the object and the array form.
#include <gtest/gtest.h>

#include "corvalen/protocol/settings_args.hpp"

namespace json = corvalen::json;
using namespace corvalen::protocol;

namespace {

// Shared by every rejection, including the one for a missing "settings" key, so the case tables
// list just the part that follows.
constexpr std::string_view kPrefix = "invalid args `settings` for command `update_settings`: ";
// The three required settings. With these present, a case can test a single further member without
// a missing-field error getting in the way.
constexpr std::string_view kArgsBase = R"("theme":"dark","reducedMotion":false,"telemetry":false)";

// The decoder's answer for arguments given as JSON text: "ok" or the reason
// after the rejection prefix (which must be there exactly once).
std::string outcome(std::string_view args_text) {
  auto args = json::parse(args_text);
  if (!args) return "unparsable test input: " + args.error().message;
  // The decoder gets the whole argument object, not the value under "settings", so a missing key
  // is reported by the decoder too.
  auto settings = settings_from_value(*args);
  if (settings) return "ok";
  const std::string& text = settings.error().message;
  if (!text.starts_with(kPrefix)) return "no prefix: " + text;
  return text.substr(kPrefix.size());
}

// The members must not be empty, because the comma before them is added unconditionally. Two
// braces close the text, one for the settings and one for the arguments.
std::string args_with_base(std::string_view members) {
  return R"({"settings":{)" + std::string(kArgsBase) + "," + std::string(members) + "}}";
}

// The default record as an array of its 85 values in field order.
json::Value::Array default_elements() {
  // Takes the values from the written object but their order from the field table, which is the
  // order the array form is read in. Every key of the table must therefore be present in the
  // written form, as the result of find is dereferenced directly.
  auto object = json::parse(write_settings_json(default_settings()));
  json::Value::Array elements;
  for (auto key : json::detail::Table<Settings>::keys) elements.push_back(*object->find(key));
  return elements;
}

// Works on values instead of text, so a test can replace single elements by index. The prefix is
// cut off by length without being compared; outcome() does that check.
std::string array_outcome(json::Value::Array elements) {
  json::Value args = json::Value::object({{"settings", json::Value(std::move(elements))}});
  auto settings = settings_from_value(args);
  return settings ? "ok" : settings.error().message.substr(kPrefix.size());
}

// An error names the offending value and the expected type but not the member it belongs to, so
// the cases for nested records differ only in the type or field they mention.
TEST(SettingsArgument, ObjectFormRejectionTexts) {
  // The integer cases sit just outside their ranges: 256 for u8, 65536 for u16, 4294967296 for u32
  // and -1 below zero. These are an "invalid value", while 3.0 and "3" are an "invalid type", as a
  // float or a string is not converted. Null does not stand for a missing member. In array-form
  // records the required elements come first: a game needs three of its four, so two are too few
  // and five are surplus, while a saved community needs one.
  const std::pair<std::string, std::string> cases[] = {
      {R"({})", "command update_settings missing required key settings"},
      {R"([{"theme":"dark"}])", "command update_settings missing required key settings"},
      {R"({"settings":null})", "invalid type: null, expected struct Settings"},
      {R"({"settings":"dark"})", R"(invalid type: string "dark", expected struct Settings)"},
      {R"({"settings":{}})", "missing field `theme`"},
      {R"({"settings":{"theme":"dark"}})", "missing field `reducedMotion`"},
      {R"({"settings":{"theme":"dark","reducedMotion":false}})", "missing field `telemetry`"},
      {R"({"settings":{"Theme":"dark","reducedMotion":false,"telemetry":true}})",
       "missing field `theme`"},
      {args_with_base(R"("uiScale":256)"), "invalid value: integer `256`, expected u8"},
      {args_with_base(R"("uiScale":3.0)"), "invalid type: floating point `3.0`, expected u8"},
      {args_with_base(R"("uiScale":"3")"), R"(invalid type: string "3", expected u8)"},
      {args_with_base(R"("quietStartHour":-1)"), "invalid value: integer `-1`, expected u8"},
      {args_with_base(R"("pttReleaseMs":65536)"), "invalid value: integer `65536`, expected u16"},
      {args_with_base(R"("settingsVersion":4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {args_with_base(R"("telemetry2":[1,{"a":[]}],"zz":null)"), "ok"},
      {R"({"settings":{"theme":"dark","reducedMotion":1,"telemetry":false}})",
       "invalid type: integer `1`, expected a boolean"},
      {args_with_base(R"("accent":null)"), "invalid type: null, expected a string"},
      // Members are read in key order, and a bad member beats a missing key.
      {args_with_base(R"("uiScale":"x","accent":1)"),
       "invalid type: integer `1`, expected a string"},
      {R"({"settings":{"uiScale":"x"}})", R"(invalid type: string "x", expected u8)"},
      // Theme variants.
      {R"({"settings":{"theme":{},"reducedMotion":false,"telemetry":false}})",
       "invalid value: map, expected map with a single key"},
      {R"({"settings":{"theme":{"dark":null,"light":null},"reducedMotion":false,"telemetry":false}})",
       "invalid value: map, expected map with a single key"},
      {R"({"settings":{"theme":"Dark","reducedMotion":false,"telemetry":false}})",
       "unknown variant `Dark`, expected one of `dark`, `light`, `system`"},
      {R"({"settings":{"theme":0,"reducedMotion":false,"telemetry":false}})",
       "invalid type: integer `0`, expected string or map"},
      {R"({"settings":{"theme":{"light":1},"reducedMotion":false,"telemetry":false}})",
       "invalid type: integer `1`, expected unit"},
      {R"({"settings":{"theme":{"blue":1},"reducedMotion":false,"telemetry":false}})",
       "unknown variant `blue`, expected one of `dark`, `light`, `system`"},
      // Member records and lists.
      {args_with_base(R"("customTheme":"x")"),
       R"(invalid type: string "x", expected struct CustomTheme)"},
      {args_with_base(R"("customTheme":{"enabled":1})"),
       "invalid type: integer `1`, expected a boolean"},
      {args_with_base(R"("themePresets":null)"), "invalid type: null, expected a sequence"},
      {args_with_base(R"("themePresets":["x"])"),
       R"(invalid type: string "x", expected struct ThemePreset)"},
      {args_with_base(R"("themePresets":[{"name":"a","tokens":{"bg":5}}])"),
       "invalid type: integer `5`, expected a string"},
      {args_with_base(R"("themePresets":[{"name":"a","tokens":[]}])"),
       "invalid type: sequence, expected a map"},
      {args_with_base(R"("themePresets":[[]])"),
       "invalid length 0, expected struct ThemePreset with 2 elements"},
      {args_with_base(R"("registeredGames":[{"id":"a","name":"b"}])"), "missing field `exe`"},
      {args_with_base(R"("registeredGames":[{"ID":"a","name":"b","exe":"c"}])"),
       "missing field `id`"},
      {args_with_base(R"("registeredGames":[{"exe":7}])"),
       "invalid type: integer `7`, expected a string"},
      {args_with_base(R"("registeredGames":[{"id":"a","name":"b","exe":"c","share":null}])"),
       "invalid type: null, expected a boolean"},
      {args_with_base(R"("registeredGames":[["a","b"]])"),
       "invalid length 2, expected struct RegisteredGame with 4 elements"},
      {args_with_base(R"("registeredGames":[["a","b","c",true,1]])"),
       "invalid length 5, expected fewer elements in array"},
      {args_with_base(R"("savedCommunities":[{"key":"k"},[]])"),
       "invalid length 0, expected struct SavedCommunity with 5 elements"},
      {args_with_base(R"("disabledSounds":["join",1])"),
       "invalid type: integer `1`, expected a string"},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(outcome(args), expected) << args;
}

TEST(SettingsArgument, ObjectFormAcceptsWhatFitsTheTypes) {
  // Each integer here is the largest its type holds, 255 and 4294967295, the neighbours of the
  // values refused above. The records mix object and array forms, and unknown members appear at
  // the top level as well as inside a game and a community.
  auto args =
      json::parse(R"({"settings":{"theme":{"system":null},"reducedMotion":true,"telemetry":false,
      "uiScale":255,"settingsVersion":4294967295,"accent":"","unknown":{"deep":[[[{}]]]},
      "customTheme":[true],
      "themePresets":[{"name":"p","tokens":{"zz":"#ABCDEF","bg":"x","accent":"y"}},["q"]],
      "registeredGames":[["g","Game","g.exe"],{"id":"h","name":"H","exe":"h.exe","share":false,"path":1}],
      "savedCommunities":[["k"],{"key":"k","extra":[1,2]}]}})");
  ASSERT_TRUE(args);
  auto s = settings_from_value(*args);
  ASSERT_TRUE(s) << s.error();
  // The map form with a null value means the same as the plain string "system".
  EXPECT_EQ(s->theme, Theme::System);
  EXPECT_EQ(s->ui_scale, 255);
  EXPECT_EQ(s->settings_version, 4294967295u);
  // An empty string that was given is kept and not replaced by a default.
  EXPECT_EQ(s->accent, "");
  // One element sets the enabled flag; the remaining fields take their missing-key values, "dark"
  // among them.
  EXPECT_EQ(s->custom_theme, (CustomTheme{true, "", "dark", {}}));
  ASSERT_EQ(s->theme_presets.size(), 2u);
  // The input has the tokens in the order zz, bg, accent; here they are listed in sorted order.
  EXPECT_EQ(s->theme_presets[0].tokens,
            (TokenMap{{"accent", "y"}, {"bg", "x"}, {"zz", "#ABCDEF"}}));
  EXPECT_EQ(s->theme_presets[1], (ThemePreset{"q", {}}));
  // Without a share value a game counts as shared, so the first one gets true, and the second
  // keeps its explicit false.
  EXPECT_EQ(s->registered_games, (std::vector<RegisteredGame>{{"g", "Game", "g.exe", true},
                                                              {"h", "H", "h.exe", false}}));
  // Both spellings, ["k"] and the object with an unknown member, give the same record, hence two
  // equal copies.
  EXPECT_EQ(s->saved_communities,
            (std::vector<SavedCommunity>(2, SavedCommunity{"k", "", "", "", ""})));
  // Not set above, so at their missing-key values.
  EXPECT_EQ(s->theme_preset, "");
  EXPECT_EQ(s->speech_volume, 80);
}

TEST(SettingsArgument, ArrayForm) {
  // The number is how many elements were there before the first required one was missing. Three
  // are required, so lengths 0, 1 and 2 fail and 3 is enough, although the text speaks of all 85
  // fields.
  EXPECT_EQ(array_outcome({}), "invalid length 0, expected struct Settings with 85 elements");
  EXPECT_EQ(array_outcome({"dark"}), "invalid length 1, expected struct Settings with 85 elements");
  EXPECT_EQ(array_outcome({"dark", false}),
            "invalid length 2, expected struct Settings with 85 elements");
  EXPECT_EQ(array_outcome({"dark", false, true}), "ok");
  EXPECT_EQ(array_outcome(default_elements()), "ok");

  // Surplus elements are refused whatever they hold. The message gives the full length of the
  // array: 85 and one more make 86, and four further ones make 90.
  auto longer = default_elements();
  longer.push_back(json::Value("anything"));
  EXPECT_EQ(array_outcome(longer), "invalid length 86, expected fewer elements in array");
  for (int i = 0; i < 4; ++i) longer.push_back(json::Value());
  EXPECT_EQ(array_outcome(longer), "invalid length 90, expected fewer elements in array");
  // An element that fails is reported before the surplus.
  longer[40] = json::Value("x");
  EXPECT_EQ(array_outcome(longer), R"(invalid type: string "x", expected a boolean)");

  // Each entry is an index, the value put there and the expected outcome. The indices follow the
  // field order: 0 is the theme, 24 a u8, 41 a u32, 59 the custom theme and 60 a list. A field
  // inserted before one of them shifts it and the entry has to follow. An empty array is a valid
  // custom theme because none of its fields is required, but null is refused.
  const std::pair<std::size_t, std::pair<json::Value, std::string>> element_cases[] = {
      {0, {json::Value(), "invalid type: null, expected string or map"}},
      {0,
       {json::Value("Dark"), "unknown variant `Dark`, expected one of `dark`, `light`, `system`"}},
      {0, {json::Value::object({}), "invalid value: map, expected map with a single key"}},
      {0, {json::Value::object({{"light", nullptr}}), "ok"}},
      {41,
       {json::Value(std::uint64_t{4294967296}),
        "invalid value: integer `4294967296`, expected u32"}},
      {24, {json::Value(-1), "invalid value: integer `-1`, expected u8"}},
      {24, {json::Value(3.0), "invalid type: floating point `3.0`, expected u8"}},
      {59, {json::Value::array({}), "ok"}},
      {59, {json::Value(), "invalid type: null, expected struct CustomTheme"}},
      {60, {json::Value(), "invalid type: null, expected a sequence"}},
  };
  for (const auto& [index, expectation] : element_cases) {
    // A fresh default record for each case, so that a bad element does not carry over into the
    // next one.
    auto elements = default_elements();
    elements[index] = expectation.first;
    EXPECT_EQ(array_outcome(elements), expectation.second) << index;
  }

  auto short_with_game = default_elements();
  // Cuts the record after index 74, the registered games, so that this list is the last element
  // and the ten fields behind it are missing.
  short_with_game.resize(75);
  // The outer array is the list and the inner one a game in array form with its share value left
  // out, which reads as true.
  short_with_game[74] = json::Value::array({json::Value::array({"g", "Game", "g.exe"})});
  json::Value args = json::Value::object({{"settings", json::Value(short_with_game)}});
  auto s = settings_from_value(args);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->registered_games, (std::vector<RegisteredGame>{{"g", "Game", "g.exe", true}}));
  EXPECT_EQ(s->speech_volume, 80);  // past the end: missing-key values
}

}  // namespace
