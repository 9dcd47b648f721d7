#include "shell/command_call.hpp"

#include <corvalen/json/writer.hpp>

namespace corvalen::desktop {

void CommandCall::reject(std::string_view text) const {
  std::string json;
  json::append_json_string(json, text);
  reply->send(false, std::move(json));
}

}  // namespace corvalen::desktop
