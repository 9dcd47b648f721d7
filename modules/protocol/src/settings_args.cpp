/*
 * Reads the settings out of a command's arguments. Arguments that are not an object get the same
 * missing-key reason as an object without the key, and a value that does not parse gives the
 * parser's message; either reason ends up in one Invalid error text.
 */
#include "corvalen/protocol/settings_args.hpp"

namespace corvalen::protocol {

namespace {
constexpr std::string_view kCommand = "update_settings";
constexpr std::string_view kKey = "settings";
}  // namespace

Result<Settings> settings_from_value(const json::Value& args) {
  std::string reason;
  const json::Value* value = args.is_object() ? args.find(kKey) : nullptr;
  if (value == nullptr) {
    reason = "command " + std::string(kCommand) + " missing required key " + std::string(kKey);
  } else {
    auto settings = json::from_value<Settings>(*value);
    if (settings) return std::move(*settings);
    reason = std::move(settings.error().message);
  }
  return fail(ErrorCode::Invalid, "invalid args `" + std::string(kKey) + "` for command `" +
                                      std::string(kCommand) + "`: " + reason);
}

}  // namespace corvalen::protocol
