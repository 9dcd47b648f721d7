#pragma once
// The host services the pages call as "plugin:<service>|<command>". Each is a
// table of commands run by the command dispatcher's machinery, so arguments
// and replies follow the program's own commands; the permission list has
// already approved the calling window when a call gets here.
#include <span>

#include "commands/dispatcher.hpp"
#include "shell/page_router.hpp"

namespace corvalen::desktop::services {

std::span<const commands::CommandEntry> event_commands();
std::span<const commands::CommandEntry> window_commands();
std::span<const commands::CommandEntry> webview_commands();
std::span<const commands::CommandEntry> dialog_commands();
std::span<const commands::CommandEntry> opener_commands();
std::span<const commands::CommandEntry> notification_commands();

// Adds every service to the router: the built-in event, window and webview
// services, then dialog, opener and notification in start-up order. The
// global-shortcut service has no page commands: native code reaches it
// through the host, and the permission list refuses every page call to it.
void add_host_services(PageRouter& router);

}  // namespace corvalen::desktop::services
