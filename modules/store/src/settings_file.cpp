/*
 * Reads, saves and recovers the user's settings, kept in a main file with a last-good copy beside
 * it. save_settings writes the normalised settings to the main file and then to the copy.
 * load_settings_report returns settings for every read outcome: the file's own, the defaults when
 * it is missing, or the copy's with the defaults as fallback when it is unreadable or damaged. Its
 * report says which path was taken, and failed writes during a load do not stop it.
 */
#include "corvalen/store/settings_file.hpp"

#include <sys/stat.h>

#include "corvalen/base/atomic_write.hpp"
#include "corvalen/base/corrupt_backup.hpp"
#include "corvalen/protocol/settings_normalize.hpp"
#include "corvalen/protocol/settings_text.hpp"
#include "corvalen/protocol/unicode.hpp"

namespace corvalen::store {

using protocol::Settings;

std::filesystem::path settings_json_path(const std::filesystem::path& state_dir) {
  return state_dir / "settings.json";
}

std::filesystem::path settings_last_good_path(const std::filesystem::path& settings_file) {
  // Works on a copy of the path and replaces only its last extension: settings.json becomes
  // settings.last-good.json in the same folder. The dot is added by replace_extension.
  return std::filesystem::path(settings_file).replace_extension("last-good.json");
}

// Returns the record as parsed. Normalising is left to the callers, so that load_settings_report
// can learn whether it changed anything.
SettingsFileRead read_settings_file(const std::filesystem::path& file) {
  using Outcome = SettingsFileRead::Outcome;
  auto text = base::read_whole_file(file);
  if (!text) {
    // A missing file carries no error text, since callers treat it as an ordinary first start and
    // not as a failure.
    if (text.error().code == ErrorCode::NotFound) return {Outcome::Missing, {}, {}};
    return {Outcome::Unreadable, {}, std::move(text.error().message)};
  }
  auto settings = protocol::read_settings_text(*text);
  if (!settings) return {Outcome::Unparsable, {}, std::move(settings.error().message)};
  return {Outcome::Record, std::move(*settings), {}};
}

std::optional<Settings> read_settings_last_good(const std::filesystem::path& settings_file) {
  SettingsFileRead read = read_settings_file(settings_last_good_path(settings_file));
  // Every failure looks the same here, because a copy that cannot be used leaves the caller with
  // the defaults in any case.
  if (read.outcome != SettingsFileRead::Outcome::Record) return std::nullopt;
  protocol::normalize_settings(read.settings);
  return std::move(read.settings);
}

Result<void> write_settings_file(const std::filesystem::path& file, const Settings& settings) {
  return base::atomic_write_file(file, protocol::write_settings_file_json(settings));
}

Result<void> save_settings(const std::filesystem::path& settings_file, const Settings& settings) {
  Settings normalised = settings;
  protocol::normalize_settings(normalised);
  // The main file goes first. If that write fails, the function returns before touching the copy,
  // which keeps the settings it already held.
  if (auto written = write_settings_file(settings_file, normalised); !written) return written;
  // The copy only helps a later recovery; the save itself has succeeded.
  (void)write_settings_file(settings_last_good_path(settings_file), normalised);
  return {};
}

namespace {

// Tells only whether stat succeeds, not whether the content is usable, so a damaged last-good copy
// counts as present and is left alone.
bool metadata_readable(const std::filesystem::path& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0;
}

// The last-good copy's settings, or the defaults; says which.
Settings recovered(const std::filesystem::path& settings_file, bool& from_last_good) {
  // The flag is set on both paths, so the caller need not give it a value first.
  std::optional<Settings> last_good = read_settings_last_good(settings_file);
  from_last_good = last_good.has_value();
  return last_good ? std::move(*last_good) : protocol::default_settings();
}

}  // namespace

SettingsLoadReport load_settings_report(const std::filesystem::path& settings_file) {
  using Outcome = SettingsFileRead::Outcome;
  SettingsFileRead read = read_settings_file(settings_file);
  SettingsLoadReport report;
  switch (read.outcome) {
    case Outcome::Record: {
      report.settings = std::move(read.settings);
      report.migrated = protocol::normalize_settings(report.settings);
      // The file is rewritten only when normalising reports a change. A failed write is ignored
      // because the settings in memory are already complete.
      if (report.migrated) (void)write_settings_file(settings_file, report.settings);
      // A good file brings back a lost copy, but never overwrites one.
      const auto last_good = settings_last_good_path(settings_file);
      if (!metadata_readable(last_good)) (void)write_settings_file(last_good, report.settings);
      break;
    }
    case Outcome::Missing:
      // The last-good copy is not consulted when the main file is missing: the defaults apply, and
      // save_settings writes them to both files.
      report.settings = protocol::default_settings();
      report.created = true;
      (void)save_settings(settings_file, report.settings);
      break;
    case Outcome::Unreadable:
      // Not ours to move or overwrite: it may hold the user's settings.
      report.settings = recovered(settings_file, report.restored_last_good);
      report.read_error = std::move(read.error);
      break;
    case Outcome::Unparsable: {
      report.settings = recovered(settings_file, report.restored_last_good);
      // The damaged file is replaced only once it is safely aside.
      auto backup = base::move_aside_corrupt(settings_file);
      // If the move failed, the damaged file stays where it is, corrupt_backup stays unset, and
      // the caller still gets the recovered settings.
      if (backup) {
        // A path may hold bytes that are not UTF-8, while the report is also written as JSON text,
        // so the name is converted first.
        report.corrupt_backup = base::to_valid_utf8(backup->native());
        (void)write_settings_file(settings_file, report.settings);
      }
      break;
    }
  }
  return report;
}

// Has the same effects on disk as the full report, including creating, rewriting or moving files;
// only the account of what happened is dropped.
Settings load_settings(const std::filesystem::path& settings_file) {
  return load_settings_report(settings_file).settings;
}

std::string write_settings_load_report_json(const SettingsLoadReport& report) {
  return json::to_compact(report);
}

}  // namespace corvalen::store
