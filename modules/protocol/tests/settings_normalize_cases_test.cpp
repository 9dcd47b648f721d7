// The settings normaliser over tests/fixtures/settings-normalize.json, the case
// file the pages' normaliser runs too: each input laid over the default
// record must come out as the default record with the expected members.
#include <gtest/gtest.h>

#include "corvalen/json/writer.hpp"
#include "corvalen/protocol/settings_normalize.hpp"
#include "corvalen/protocol/settings_text.hpp"
#include "fixture_file.hpp"

using namespace corvalen::protocol;
namespace json = corvalen::json;
using fixture_file::member;

namespace {

// The default record with these members in place of its own.
Settings over_defaults(const json::Value& members) {
  auto record = json::parse(write_settings_json(default_settings()));
  if (!record || !members.is_object()) {
    ADD_FAILURE() << "no record to lay the case over";
    return default_settings();
  }
  for (const auto& [key, value] : members.as_object()) record->set(key, value);
  auto read = read_settings_text(json::write_compact(*record));
  if (!read) {
    ADD_FAILURE() << "unreadable case " << json::write_compact(members) << ": "
                  << read.error().message;
    return default_settings();
  }
  return *read;
}

TEST(SettingsNormalizeCases, SharedWithThePages) {
  const json::Value file = fixture_file::read("settings-normalize.json");
  const json::Value& cases = member(file, "cases");
  ASSERT_TRUE(cases.is_array());
  ASSERT_FALSE(cases.as_array().empty());
  for (const auto& row : cases.as_array()) {
    const std::string name = member(row, "name").as_string();
    Settings got = over_defaults(member(row, "input"));
    normalize_settings(got);
    Settings want = over_defaults(member(row, "expected"));
    EXPECT_EQ(write_settings_json(got), write_settings_json(want)) << name;
    EXPECT_FALSE(normalize_settings(want)) << name << ": the expected record is not normal";
  }
}

}  // namespace
