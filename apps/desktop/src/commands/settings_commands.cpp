/*
 * Reads and replaces the settings file in the state directory through the store module. Both
 * readers load it the same way, one answering the whole report and the other just its settings.
 * For an update, the decoder below first turns the call's JSON into a record or a refusal, and
 * update_settings then normalises, saves and answers that one record.
 */
#include "commands/settings_commands.hpp"

#include <corvalen/protocol/settings_args.hpp>
#include <corvalen/protocol/settings_normalize.hpp>
#include <corvalen/store/state_dir.hpp>

namespace corvalen::desktop::commands {

Result<protocol::Settings> get_settings(const StateDir& state_dir) {
  return store::load_settings_report(store::settings_json_path(state_dir.path)).settings;
}

Result<store::SettingsLoadReport> get_settings_report(const StateDir& state_dir) {
  return store::load_settings_report(store::settings_json_path(state_dir.path));
}

Result<protocol::Settings> update_settings(SubmittedSettings submitted, const StateDir& state_dir) {
  protocol::Settings& settings = submitted.settings;
  // Has to precede the save, so that the file and the answer hold the same record.
  protocol::normalize_settings(settings);
  if (auto saved = store::save_settings(store::settings_json_path(state_dir.path), settings);
      !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  // `settings` is a reference, so without the move the record would be copied into the result.
  return std::move(settings);
}

Argument<SubmittedSettings>::Held Argument<SubmittedSettings>::decode(ArgumentState& state,
                                                                      std::string_view key) {
  if (state.failure) return {};
  if (state.call.unreadable_args) {
    state.failure = invalid_args(key, state.call.name, *state.call.unreadable_args);
    return {};
  }
  const auto* args = std::get_if<json::Value>(&state.call.args);
  if (!args) {
    state.failure = invalid_args(key, state.call.name, bytes_payload_detail(state.call.name, key));
    return {};
  }
  // The whole argument object is handed over, not the member under `key`, and the error text is
  // used as it comes, without invalid_args around it.
  auto settings = protocol::settings_from_value(*args);
  if (!settings) {
    state.failure = std::move(settings.error().message);
    return {};
  }
  return {std::move(*settings)};
}

}  // namespace corvalen::desktop::commands
