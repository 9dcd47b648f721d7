// settings.json and its last-good copy: what a load finds, does and reports, and
// what a save writes, on a fresh folder each time.
#include <gtest/gtest.h>

#include "corvalen/base/corrupt_backup.hpp"
#include "corvalen/protocol/settings_text.hpp"
#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/store/settings_file.hpp"
#include "temp_dir.hpp"

using namespace corvalen::store;
using namespace corvalen::testing;
using corvalen::protocol::default_settings;
using corvalen::protocol::Settings;
using corvalen::protocol::Theme;
using corvalen::protocol::write_settings_file_json;

namespace {

// Built with the same writer the store uses, so comparing a file with it checks which settings
// were stored, not how the writer lays them out.
const std::string kDefaultText = write_settings_file_json(default_settings());

// Three members differ from the defaults, so a load that fell back to the defaults cannot pass for
// one that found this record.
Settings light_settings() {
  Settings s = default_settings();
  s.theme = Theme::Light;
  s.theme_preset = "warm-light";
  s.accent = "green";
  return s;
}

// A test names just the flags it expects to be set; an empty pair of braces means a load that
// changed nothing and restored nothing.
struct Expected {
  bool migrated = false;
  bool created = false;
  bool restored_last_good = false;
};

void expect_flags(const SettingsLoadReport& r, Expected e) {
  EXPECT_EQ(r.migrated, e.migrated);
  EXPECT_EQ(r.created, e.created);
  EXPECT_EQ(r.restored_last_good, e.restored_last_good);
}

TEST(SettingsFile, MissingFileIsCreatedWithDefaults) {
  TempDir dir;
  const auto file = settings_json_path(dir.path());
  // Nothing exists yet, so the load has to write both the file and its copy, and must not report
  // the absence as a read error.
  const SettingsLoadReport first = load_settings_report(file);
  expect_flags(first, {.created = true});
  EXPECT_EQ(first.settings, default_settings());
  EXPECT_EQ(first.corrupt_backup, std::nullopt);
  EXPECT_EQ(first.read_error, std::nullopt);
  EXPECT_EQ(slurp(file), kDefaultText);
  EXPECT_EQ(slurp(dir / "settings.last-good.json"), kDefaultText);
  // The report's JSON is compared as text: member order is fixed, and an empty optional appears as
  // null instead of being left out.
  EXPECT_EQ(
      write_settings_load_report_json(first),
      R"({"settings":)" + corvalen::protocol::write_settings_json(default_settings()) +
          R"(,"corruptBackup":null,"migrated":false,"created":true,"restoredLastGood":false,"readError":null})");

  // The second load reads what the first one wrote. Were that text not already in its normal form,
  // migrated would be set here and the file would be rewritten again.
  const SettingsLoadReport second = load_settings_report(file);
  expect_flags(second, {});
  EXPECT_EQ(second.settings, default_settings());
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"settings.json", "settings.last-good.json"}));
}

TEST(SettingsFile, FileNeedingRepairIsRewrittenAndTheCopyRecreatedButNeverOverwritten) {
  TempDir dir;
  const auto file = settings_json_path(dir.path());
  const auto last_good = dir / "settings.last-good.json";
  // A scale of 250 is out of range and comes down to 200; what the text leaves out takes its
  // default. The repaired record, not the submitted text, then goes to both files.
  put(file, R"({"theme":"dark","reducedMotion":false,"telemetry":false,"uiScale":250})");
  const SettingsLoadReport report = load_settings_report(file);
  expect_flags(report, {.migrated = true});
  Settings expected = default_settings();
  expected.ui_scale = 200;
  EXPECT_EQ(report.settings, expected);
  EXPECT_EQ(slurp(file), write_settings_file_json(expected));
  EXPECT_EQ(slurp(last_good), write_settings_file_json(expected));

  // A good file leaves an existing copy alone, and brings back a lost one.
  put(last_good, "kept as it is");
  // The copy's text is not even JSON, yet no flag is set: while settings.json reads well, the copy
  // only has to exist.
  expect_flags(load_settings_report(file), {});
  EXPECT_EQ(slurp(last_good), "kept as it is");
  std::filesystem::remove(last_good);
  expect_flags(load_settings_report(file), {});
  EXPECT_EQ(slurp(last_good), write_settings_file_json(expected));
}

TEST(SettingsFile, UnreadableFileIsLeftAloneAndReported) {
  TempDir dir;
  const auto file = settings_json_path(dir.path());
  std::filesystem::create_directory(file);  // reading a folder fails even as root
  SettingsLoadReport report = load_settings_report(file);
  expect_flags(report, {});
  // 21 is EISDIR on Linux. The whole text is compared because it is handed on in the report as it
  // stands.
  EXPECT_EQ(report.read_error, "Is a directory (os error 21)");
  EXPECT_EQ(report.corrupt_backup, std::nullopt);
  EXPECT_EQ(report.settings, default_settings());
  // A file that cannot be read is not taken for a damaged one: it gets no backup, and the defaults
  // returned are written nowhere, neither over it nor to a copy.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});

  put(dir / "settings.last-good.json", write_settings_file_json(light_settings()));
  report = load_settings_report(file);
  // Here the flag means that the settings came from the copy. Nothing is written back, as the
  // folder still stands in the file's place afterwards.
  expect_flags(report, {.restored_last_good = true});
  EXPECT_EQ(report.settings, light_settings());
  EXPECT_TRUE(std::filesystem::is_directory(file));
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"settings.json", "settings.last-good.json"}));
}

TEST(SettingsFile, UnparsableFileIsMovedAsideAndReplaced) {
  struct Case {
    const char* what;
    std::optional<std::string> last_good;  // the copy's text, if any
    Settings expected;
    bool restored;
  };
  Settings old_light = light_settings();
  // The expected record has the current version, so a copy passed on just as it was read would
  // compare unequal.
  old_light.settings_version = 0;  // the copy is normalised when it is read
  // A damaged copy counts the same as none: the defaults are used and restored stays false.
  const Case cases[] = {
      {"no copy", std::nullopt, default_settings(), false},
      {"good copy", write_settings_file_json(old_light), light_settings(), true},
      {"damaged copy", "{\"theme\":", default_settings(), false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto file = settings_json_path(dir.path());
    // The trailing comma makes this invalid JSON, although the theme could still be guessed from
    // it. The load must not try: it moves the bytes aside unchanged.
    put(file, "{\"theme\": \"dark\",}");
    if (c.last_good) put(dir / "settings.last-good.json", *c.last_good);
    // The backup's name holds the time of the move in seconds, so the clock is read on both sides
    // of the load and the name must fall between the two, ends included.
    const auto before = corvalen::protocol::unix_seconds_now();
    const SettingsLoadReport report = load_settings_report(file);
    const auto after = corvalen::protocol::unix_seconds_now();
    expect_flags(report, {.restored_last_good = c.restored});
    EXPECT_EQ(report.settings, c.expected) << c.what;
    EXPECT_EQ(report.read_error, std::nullopt);
    ASSERT_TRUE(report.corrupt_backup) << c.what;
    const std::filesystem::path backup = *report.corrupt_backup;
    EXPECT_EQ(backup.parent_path(), dir.path());
    // What follows the prefix is the number: settings.json.corrupt-1700000000 gives 1700000000.
    // The folder is new, so the plain name is free and no counter is needed after it.
    const auto seconds =
        std::stoll(backup.filename().string().substr(std::string("settings.json.corrupt-").size()));
    EXPECT_TRUE(seconds >= before && seconds <= after) << backup;
    EXPECT_EQ(slurp(backup), "{\"theme\": \"dark\",}");
    // The replacement is the record the load returned, so the next load starts from the same
    // settings.
    EXPECT_EQ(slurp(file), write_settings_file_json(c.expected)) << c.what;
  }
}

TEST(SettingsFile, UnparsableFileThatCannotBeMovedIsKept) {
  TempDir dir;
  const auto file = settings_json_path(dir.path());
  put(file, "damaged");
  // Every backup name of this second and the next is taken.
  const auto now = corvalen::protocol::unix_seconds_now();
  // The load may run just after the clock ticks over, so the names of two seconds are blocked.
  // Each second has a plain name and the counted ones from -1 up to the limit.
  for (auto seconds : {now, now + 1}) {
    const std::string base = "settings.json.corrupt-" + std::to_string(seconds);
    put(dir / base, "older");
    for (int n = 1; n <= corvalen::base::kMaxCorruptSuffix; ++n)
      put(dir / (base + "-" + std::to_string(n)), "older");
  }
  // With no free name the damaged bytes exist nowhere else, so the load must not write over them.
  // The defaults are returned in memory only, and neither created nor restored is reported.
  const SettingsLoadReport report = load_settings_report(file);
  expect_flags(report, {});
  EXPECT_EQ(report.corrupt_backup, std::nullopt);
  EXPECT_EQ(report.settings, default_settings());
  EXPECT_EQ(slurp(file), "damaged");
}

TEST(SettingsFile, SaveWritesBothFilesNormalisedAndAFailedSaveKeepsTheCopy) {
  TempDir dir;
  const auto file = settings_json_path(dir.path());
  Settings submitted = light_settings();
  // The accent "teal" is stored as "cyan": the save normalises what it is given before it writes
  // either file.
  submitted.accent = "teal";
  ASSERT_TRUE(save_settings(file, submitted));
  Settings stored = light_settings();
  stored.accent = "cyan";
  EXPECT_EQ(slurp(file), write_settings_file_json(stored));
  EXPECT_EQ(slurp(dir / "settings.last-good.json"), write_settings_file_json(stored));
  EXPECT_EQ(load_settings(file), stored);

  std::filesystem::remove(file);
  put(file / "inside", "x");  // a folder in the file's place: the rename fails
  // The defaults are submitted while the copy holds the light settings, so the last check can tell
  // a copy left alone from one written by the failed save.
  auto failed = save_settings(file, default_settings());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "Is a directory (os error 21)");
  EXPECT_EQ(slurp(dir / "settings.last-good.json"), write_settings_file_json(stored));
}

}  // namespace
