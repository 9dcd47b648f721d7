/*
 * Joins each service's command table to the page router under the service's name.
 */
#include "services/host_services.hpp"

namespace corvalen::desktop::services {
namespace {

HostService service_of(std::span<const commands::CommandEntry> table) {
  // The span is copied but not its entries, so a table must outlive the router. Each call builds
  // its own Dispatcher over it.
  return [table](const CommandCall& call, Host& host) {
    return commands::Dispatcher(host, table).dispatch(call);
  };
}

}  // namespace

void add_host_services(PageRouter& router) {
  router.add_service("event", service_of(event_commands()));
  router.add_service("window", service_of(window_commands()));
  router.add_service("webview", service_of(webview_commands()));
  router.add_service("dialog", service_of(dialog_commands()));
  router.add_service("opener", service_of(opener_commands()));
  router.add_service("notification", service_of(notification_commands()));
}

}  // namespace corvalen::desktop::services
