/*
 * Reads Settings from JSON text, returning the parse error on failure, and writes them as
 * pretty-printed JSON.
 */
#include "corvalen/protocol/settings_text.hpp"

namespace corvalen::protocol {

std::expected<Settings, json::Error> read_settings_text(std::string_view text) {
  return json::from_text<Settings>(text);
}

std::string write_settings_file_json(const Settings& settings) {
  return json::to_pretty(settings);
}

}  // namespace corvalen::protocol
