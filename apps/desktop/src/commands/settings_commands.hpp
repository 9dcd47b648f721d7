#pragma once
// The user's client settings in settings.json: read with recovery, replaced
// whole by the pages.
#include <expected>
#include <string>

#include <corvalen/protocol/settings.hpp>
#include <corvalen/store/settings_file.hpp>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

// The `settings` argument of update_settings. Its decoder writes the whole
// rejection text itself, so it is read apart from the other argument kinds.
struct SubmittedSettings {
  protocol::Settings settings;
};

// The stored settings after loading and normalising; a missing file is
// created with the defaults. Never fails once the state directory is known.
Result<protocol::Settings> get_settings(const StateDir& state_dir);

// What loading the settings file found and did.
Result<store::SettingsLoadReport> get_settings_report(const StateDir& state_dir);

// Normalises the record, stores it and answers the record now stored.
Result<protocol::Settings> update_settings(SubmittedSettings submitted, const StateDir& state_dir);

template <>
struct Argument<SubmittedSettings> {
  using Held = SubmittedSettings;
  static Held decode(ArgumentState& state, std::string_view key);
  static Held&& pass(Held& held) { return std::move(held); }
};

}  // namespace corvalen::desktop::commands

template <>
struct corvalen::json::Shape<corvalen::desktop::commands::SubmittedSettings> {
  static Value of(ShapeBook& book) { return shape_of<corvalen::protocol::Settings>(book); }
};
