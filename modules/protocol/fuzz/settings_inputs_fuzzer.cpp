// Feeds arbitrary bytes to both readers of settings that take outside input: the
// text of a hand-edited settings.json and the argument the pages send. Each must
// end in a record or a refusal; a record, once normalised, must stay as it is
// when normalised again and come back equal from its file text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "corvalen/json/json.hpp"
#include "corvalen/protocol/settings_args.hpp"
#include "corvalen/protocol/settings_normalize.hpp"
#include "corvalen/protocol/settings_text.hpp"

namespace {

using corvalen::protocol::Settings;

void check_normalised(Settings settings) {
  namespace p = corvalen::protocol;
  p::normalize_settings(settings);
  Settings again = settings;
  if (p::normalize_settings(again) || !(again == settings)) __builtin_trap();
  auto back = p::read_settings_text(p::write_settings_file_json(settings));
  if (!back || !(*back == settings)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace json = corvalen::json;
  if (auto settings = corvalen::protocol::read_settings_text(text)) check_normalised(*settings);
  if (auto value = json::parse(text)) {
    auto settings =
        corvalen::protocol::settings_from_value(json::Value::object({{"settings", *value}}));
    if (settings) check_normalised(*settings);
  }
  return 0;
}
