#pragma once
// The first stop of every page call: refuses callers that are not our own
// pages, sends host-service calls through the permission list to their
// service, and hands everything else to the command dispatcher.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/command_call.hpp"
#include "shell/host.hpp"

namespace corvalen::desktop {

// A host service ("plugin:<service>|<command>"): answers the call through
// its reply; returns false when it has no such command.
using HostService = std::function<bool(const CommandCall&, Host&)>;

class PageRouter {
 public:
  // Returns false when the name is not a command of the program.
  using Dispatch = std::function<bool(CommandCall)>;

  PageRouter(Host& host, Dispatch dispatch);

  // By service name ("dialog"); start-up adds them in its order.
  void add_service(std::string name, HostService service);

  void route(CommandCall call);

 private:
  Host& host_;
  Dispatch dispatch_;
  std::map<std::string, HostService, std::less<>> services_;
};

std::string not_found_text(std::string_view name);
std::string not_allowed_text(std::string_view name);

}  // namespace corvalen::desktop
