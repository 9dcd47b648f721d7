/*
 * Runs the settings commands on a fresh state folder and checks the exact JSON or error text that
 * comes back. The expected record is built with the protocol library, so answers are compared with
 * the same defaults, normalised and written the same way. get_settings and get_settings_report
 * share one settings.json: whichever runs first creates it, and a later report then says created
 * false. An update is normalised before it is stored, and arguments that do not decode leave no
 * file behind.
 */
#include <gtest/gtest.h>

#include <corvalen/protocol/settings.hpp>
#include <corvalen/protocol/settings_normalize.hpp>

#include "command_fixture.hpp"

namespace corvalen::desktop::testing {
namespace {

using SettingsCommands = CommandTest;

// Normalises before writing because the commands answer the normalised record. A changed default
// moves both sides of a comparison, so the byte count in GetSettingsCreatesTheFileItself is there
// to notice one that alters the length.
std::string default_settings_text() {
  auto settings = protocol::default_settings();
  protocol::normalize_settings(settings);
  return protocol::write_settings_json(settings);
}

TEST_F(SettingsCommands, AFreshDirectoryGetsTheDefaultsWrittenOnce) {
  const Answer first = call("get_settings_report");
  const auto report = first.value();
  EXPECT_EQ(report.find("created")->as_bool(), true);
  // Compared as text, so the order of the keys and the explicit nulls are part of what is checked.
  EXPECT_EQ(first.json, R"({"settings":)" + default_settings_text() +
                            R"(,"corruptBackup":null,"migrated":false,"created":true,)"
                            R"("restoredLastGood":false,"readError":null})");
  EXPECT_TRUE(std::filesystem::exists(state("settings.json")));
  EXPECT_EQ(call("get_settings_report").value().find("created")->as_bool(), false);
  EXPECT_EQ(call("get_settings").json, default_settings_text());
}

TEST_F(SettingsCommands, GetSettingsCreatesTheFileItself) {
  EXPECT_EQ(call("get_settings").json, default_settings_text());
  EXPECT_EQ(default_settings_text().size(), 1854u);
  // created is false although this is the first report: get_settings had already written the file.
  EXPECT_EQ(call("get_settings_report").value().find("created")->as_bool(), false);
}

TEST_F(SettingsCommands, UpdateStoresAndAnswersTheNormalisedRecord) {
  auto settings = json::parse(call("get_settings").json).value();
  settings.set("theme", json::Value("light"));
  // A dark preset under the light theme does not fit, so normalising replaces it with warm-light;
  // version 0 is likewise raised to 1.
  settings.set("themePreset", json::Value("rivuzez-dark"));
  settings.set("settingsVersion", json::Value(std::uint64_t{0}));
  json::Value args = json::Value::object({});
  args.set("settings", settings);
  const auto answered = call_value("update_settings", args).value();
  EXPECT_EQ(answered.find("themePreset")->as_string(), "warm-light");
  EXPECT_EQ(answered.find("settingsVersion")->as_unsigned(), 1u);
  EXPECT_EQ(call("get_settings").value(), answered);
  // The stored record was already normalised, so loading it finds nothing to migrate.
  EXPECT_EQ(call("get_settings_report").value().find("migrated")->as_bool(), false);

  // A record that needs nothing is stored as it came.
  EXPECT_EQ(call_value("update_settings", json::Value::object({{"settings", answered}})).value(),
            answered);
}

TEST_F(SettingsCommands, TheDecodersRejectionReachesThePageUnchangedAndNothingIsStored) {
  struct Case {
    std::string_view args;
    std::string_view error;
  };
  // An array has no keys, so [1] gets the same missing key error as an empty object. The last case
  // has the key but lacks a field inside the record.
  const Case cases[] = {
      {R"({"settings":null})",
       "invalid args `settings` for command `update_settings`: invalid type: null, expected struct "
       "Settings"},
      {R"({})",
       "invalid args `settings` for command `update_settings`: command update_settings missing "
       "required key settings"},
      {R"([1])",
       "invalid args `settings` for command `update_settings`: command update_settings missing "
       "required key settings"},
      {R"({"settings":{"theme":"dark","reducedMotion":false}})",
       "invalid args `settings` for command `update_settings`: missing field `telemetry`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("update_settings", c.args).error(), c.error) << c.args;
  }
  EXPECT_EQ(call_value("update_settings", Bytes{1}).error(),
            "invalid args `settings` for command `update_settings`: command update_settings "
            "expected a value for key settings but the IPC call used a bytes payload");
  // The rejection comes before the file is touched: not even the defaults were written.
  EXPECT_FALSE(std::filesystem::exists(state("settings.json")));
}

TEST_F(SettingsCommands, AFailedSaveIsAnsweredWithTheFileError) {
  // A directory in the file's place makes the save fail, while the arguments below decode, so the
  // error can only come from the file system.
  std::filesystem::create_directory(state("settings.json"));
  const std::string args =
      R"({"settings":{"theme":"dark","reducedMotion":false,"telemetry":false}})";
  const std::string error = call("update_settings", args).error();
  EXPECT_NE(error.find("(os error "), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_directory(state("settings.json")));
}

}  // namespace
}  // namespace corvalen::desktop::testing
