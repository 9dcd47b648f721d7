#include "shell/page_router.hpp"

#include "context/permissions.hpp"
#include "shell/json_text.hpp"

namespace corvalen::desktop {

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

PageRouter::PageRouter(Host& host, Dispatch dispatch) : host_(host), dispatch_(std::move(dispatch)) {}

void PageRouter::add_service(std::string name, HostService service) {
  services_.insert_or_assign(std::move(name), std::move(service));
}

void PageRouter::route(PageCall call) {
  auto fail = [&](std::string text) { call.reply->send(false, json_string(text)); };
  if (!call.from_own_page) return fail(not_allowed_text(call.name));
  if (call.name.starts_with("plugin:")) {
    switch (check_host_command(call.name, call.window, call.from_own_page)) {
      case HostCommandCheck::not_found: return fail(not_found_text(call.name));
      case HostCommandCheck::not_allowed: return fail(not_allowed_text(call.name));
      case HostCommandCheck::granted: break;
    }
    const std::string_view rest = std::string_view(call.name).substr(7);
    const auto service = services_.find(rest.substr(0, rest.find('|')));
    if (service == services_.end() || !service->second(call, host_)) {
      fail(not_found_text(call.name));
    }
    return;
  }
  if (!dispatch_(call)) fail(not_found_text(call.name));
}

}  // namespace corvalen::desktop
