/*
 * Writes Settings as compact JSON and finds a field's index by its key.
 */
#include "corvalen/protocol/settings.hpp"

namespace corvalen::protocol {

// Adding or removing a Settings field stops the build until kSettingsFieldCount is changed too.
static_assert(json::detail::field_count<Settings> == kSettingsFieldCount);

std::string write_settings_json(const Settings& settings) {
  return json::to_compact(settings);
}

void write_settings_result_json(const Settings& settings, std::string& out) {
  out += write_settings_json(settings);
}

std::size_t settings_field_index(std::string_view key) {
  return json::field_index<Settings>(key);
}

}  // namespace corvalen::protocol
