#pragma once

// The text of `settings.json` and of its last-good copy: read strictly (object or
// array form, every JSON type and width checked, repeated keys refused, unknown
// keys skipped at any depth) and written pretty with two-space indentation and no
// final line feed.

#include <expected>
#include <string>
#include <string_view>

#include "corvalen/json/error.hpp"
#include "corvalen/protocol/settings.hpp"

namespace corvalen::protocol {

// The error ends with " at line L column C"; callers only need to know that the
// text is unreadable.
std::expected<Settings, json::Error> read_settings_text(std::string_view text);

std::string write_settings_file_json(const Settings& settings);

}  // namespace corvalen::protocol
