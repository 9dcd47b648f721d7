#include "shell/page_router.hpp"

#include "context/permissions.hpp"

namespace corvalen::desktop {

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

PageRouter::PageRouter(Host& host, Dispatch dispatch)
    : host_(host), dispatch_(std::move(dispatch)) {}

void PageRouter::add_service(std::string name, HostService service) {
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
    const std::string_view rest = std::string_view(call.name).substr(kPlugin.size());
    const auto service = services_.find(rest.substr(0, rest.find('|')));
    if (service == services_.end() || !service->second(call, host_)) {
      call.reject(not_found_text(call.name));
    }
    return;
  }
  const std::string name = call.name;
  const auto reply = call.reply;
  if (!dispatch_(std::move(call))) {
    CommandCall{.name = name, .reply = reply}.reject(not_found_text(name));
  }
}

}  // namespace corvalen::desktop
