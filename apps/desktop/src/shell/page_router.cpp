/*
 * Turns a page call away or passes it on, testing the caller's origin first, then the permissions,
 * then, for window commands, the target window. A service or the dispatcher that returns false
 * leaves the call unanswered, and route then rejects it as not found.
 */
#include "shell/page_router.hpp"

#include "context/permissions.hpp"

namespace corvalen::desktop {

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

namespace {

// The window a window command names (the calling window when it names none).
// The monitor and window lists belong to no window.
bool window_target_ok(const CommandCall& call) {
  constexpr std::string_view kUntargeted[] = {
      "plugin:window|available_monitors", "plugin:window|primary_monitor",
      "plugin:window|monitor_from_point", "plugin:window|cursor_position",
      "plugin:window|get_all_windows"};
  for (const auto name : kUntargeted) {
    if (call.name == name) return true;
  }
  const auto* args = std::get_if<json::Value>(&call.args);
  const json::Value* label = args && args->is_object() ? args->find("label") : nullptr;
  // Arguments that are not a JSON object, or whose label is missing or not a string, name no other
  // window, so there is no target to check.
  if (label == nullptr || !label->is_string()) return true;
  return window_target_allowed(call.window, label->as_string());
}

}  // namespace

PageRouter::PageRouter(Host& host, Dispatch dispatch)
    : host_(host), dispatch_(std::move(dispatch)) {}

void PageRouter::add_service(std::string name, HostService service) {
  // Adding a name a second time replaces the earlier service.
  services_.insert_or_assign(std::move(name), std::move(service));
}

void PageRouter::route(CommandCall call) {
  if (!call.from_own_page) return call.reject(not_allowed_text(call.name));
  constexpr std::string_view kPlugin = "plugin:";
  if (call.name.starts_with(kPlugin)) {
    switch (check_host_command(call.name, call.window, call.from_own_page)) {
      case HostCommandCheck::not_found:
        return call.reject(not_found_text(call.name));
      case HostCommandCheck::not_allowed:
        return call.reject(not_allowed_text(call.name));
      case HostCommandCheck::granted:
        break;
    }
    if (call.name.starts_with("plugin:window|") && !window_target_ok(call)) {
      return call.reject(not_allowed_text(call.name));
    }
    // For "plugin:dialog|open" rest is "dialog|open" and the lookup key is "dialog".
    const std::string_view rest = std::string_view(call.name).substr(kPlugin.size());
    const auto service = services_.find(rest.substr(0, rest.find('|')));
    if (service == services_.end() || !service->second(call, host_)) {
      call.reject(not_found_text(call.name));
    }
    return;
  }
  if (!program_command_allowed(call.name, call.window)) {
    return call.reject(not_allowed_text(call.name));
  }
  // The call is moved into the dispatcher, so the name and the reply are copied first; the
  // rejection below needs only these two.
  const std::string name = call.name;
  const auto reply = call.reply;
  if (!dispatch_(std::move(call))) {
    CommandCall{.name = name, .reply = reply}.reject(not_found_text(name));
  }
}

}  // namespace corvalen::desktop
