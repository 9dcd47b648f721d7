#pragma once

// The `settings` argument of `update_settings`: a JSON object read by key or a
// JSON array read by position, strict about JSON types and widths and lenient
// about unknown keys. Allowed words and ranges are left to the normaliser.

#include <corvalen/base/error.hpp>
#include <expected>
#include <string>

#include "corvalen/json/value.hpp"
#include "corvalen/protocol/settings.hpp"

namespace corvalen::protocol {

// Takes the command's whole JSON arguments and decodes their member "settings".
// On failure the text is the complete rejection of the call, "invalid args
// `settings` for command `update_settings`: " and the reason, which the command
// layer passes on unchanged.
Result<Settings> settings_from_value(const json::Value& args);

}  // namespace corvalen::protocol
