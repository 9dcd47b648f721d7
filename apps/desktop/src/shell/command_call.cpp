#include "shell/command_call.hpp"

#include <corvalen/json/json.hpp>
#include <corvalen/json/writer.hpp>

namespace corvalen::desktop {

void CommandCall::reject(std::string_view text) const {
  std::string json;
  json::append_json_string(json, text);
  reply->send(false, std::move(json));
}

namespace {

// The reader's message without the " at line L column C" it ends with: the
// position in the page's text means nothing to the page.
std::string without_position(std::string message) {
  const auto at = message.rfind(" at line ");
  if (at != std::string::npos && message.find(" column ", at) != std::string::npos)
    message.resize(at);
  return message;
}

}  // namespace

void read_call_args(std::string_view text, CommandCall& call) {
  auto parsed = json::parse(text);
  if (parsed) {
    call.args = std::move(*parsed);
    return;
  }
  // Not the same as no arguments: a body must not run on what it never saw.
  call.args = json::Value();
  call.unreadable_args = without_position(std::move(parsed.error().message));
}

}  // namespace corvalen::desktop
