// plugin:notification: desktop notifications of the main window. The desktop
// asks the user nothing before an application may notify, so permission is
// always granted; whether a notification can be shown is known only when one
// is sent.
#include "platform/desktop.hpp"
#include "services/host_services.hpp"
#include "services/notification_text.hpp"

namespace corvalen::desktop::services {
namespace {

using commands::Answering;
using commands::command;

bool is_permission_granted() {
  return true;
}
std::string permission_state() {
  return "granted";
}

void notify(platform::Desktop& desktop, std::string title, std::optional<std::string> body,
            Answering<void> responder) {
  desktop.notifier().notify({std::move(title), body.value_or("")},
                            [responder](std::expected<void, platform::NotifyFailure> shown) {
                              if (shown) return responder.resolve();
                              responder.reject(notify_failure_text(shown.error()));
                            });
}

// The other granted notification commands (channels, pending and active
// lists, actions, batches) belong to systems with those features and are
// not found here.
constexpr commands::CommandEntry kNotificationCommands[] = {
    command<"plugin:notification|is_permission_granted", &is_permission_granted>(),
    command<"plugin:notification|request_permission", &permission_state>(),
    command<"plugin:notification|permission_state", &permission_state>(),
    command<"plugin:notification|check_permissions", &permission_state>(),
    command<"plugin:notification|notify", &notify, "title", "body">(),
};

}  // namespace

std::span<const commands::CommandEntry> notification_commands() {
  return kNotificationCommands;
}

}  // namespace corvalen::desktop::services
