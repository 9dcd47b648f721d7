#pragma once

// settings.json in the state directory, with its last-good copy beside it.
// Loading always yields usable settings: a missing file is created with the
// defaults, a damaged one is moved aside and replaced by the last-good copy (or
// the defaults), an unreadable one is left alone. Every save writes the file and
// then the last-good copy, each through the atomic write. No lock is taken: the
// settings commands run one at a time and each file is replaced whole.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "corvalen/base/io.hpp"
#include "corvalen/json/json.hpp"
#include "corvalen/protocol/settings.hpp"

namespace corvalen::store {

// What a load found and did.
struct SettingsLoadReport {
  protocol::Settings settings;  // the settings now in effect
  // Where an unparsable file was moved; absent when none was, or the move failed.
  std::optional<std::string> corrupt_backup;
  bool migrated = false;            // the file parsed, needed repair and was rewritten
  bool created = false;             // there was no file; the defaults were written
  bool restored_last_good = false;  // the settings come from the last-good copy
  // The error text when the file exists but could not be read.
  std::optional<std::string> read_error;

  friend bool operator==(const SettingsLoadReport&, const SettingsLoadReport&) = default;
};

// What reading one settings file gave.
struct SettingsFileRead {
  enum class Outcome : std::uint8_t { Record, Missing, Unreadable, Unparsable };
  Outcome outcome = Outcome::Missing;
  protocol::Settings settings;  // with Record, as read (not normalised)
  std::string error;            // with Unreadable and Unparsable, the error's text
};

// <state dir>/settings.json
std::filesystem::path settings_json_path(const std::filesystem::path& state_dir);

// The last-good copy of a settings file: its extension replaced by
// "last-good.json", so settings.last-good.json beside settings.json.
std::filesystem::path settings_last_good_path(const std::filesystem::path& settings_file);

SettingsFileRead read_settings_file(const std::filesystem::path& file);

// The normalised record of the last-good copy, or none when the copy is missing,
// unreadable or unparsable.
std::optional<protocol::Settings> read_settings_last_good(
    const std::filesystem::path& settings_file);

// Writes the record as the pretty settings text through the atomic write.
Result<void> write_settings_file(const std::filesystem::path& file,
                                 const protocol::Settings& settings);

// Normalises a copy of the record and writes it to the file, then to the
// last-good copy. Fails with the error of the file's write, in which case the
// last-good copy is not touched; a failure of the copy's write is ignored.
Result<void> save_settings(const std::filesystem::path& settings_file,
                           const protocol::Settings& settings);

// Never fails; write failures along the way are not reported.
SettingsLoadReport load_settings_report(const std::filesystem::path& settings_file);
protocol::Settings load_settings(const std::filesystem::path& settings_file);

// The report as the compact JSON of a command result: `settings` in the form of
// the settings result writer, absent texts as null.
std::string write_settings_load_report_json(const SettingsLoadReport& report);

}  // namespace corvalen::store

template <>
struct corvalen::json::Record<corvalen::store::SettingsLoadReport> {
  using T = corvalen::store::SettingsLoadReport;
  static constexpr std::string_view name = "SettingsLoadReport";
  static constexpr auto fields = std::tuple{
      required("settings", &T::settings),
      optional("corruptBackup", &T::corrupt_backup),
      required("migrated", &T::migrated),
      required("created", &T::created),
      required("restoredLastGood", &T::restored_last_good),
      optional("readError", &T::read_error),
  };
};
