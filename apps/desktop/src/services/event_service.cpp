// plugin:event: events between the pages of the two windows. Events that only
// native code may raise (device presses, server frames, the hotkey and raw
// input) cannot be forged by a page.
#include <algorithm>
#include <array>

#include "services/host_services.hpp"
#include "services/window_target.hpp"
#include "shell/event_hub.hpp"

namespace corvalen::desktop::services {
namespace {

using commands::command;

// Names are compared whole and exactly. An event that pages must not raise has to be listed here,
// or emit and emit_to will pass it on.
constexpr std::array<std::string_view, 6> kNativeOnlyEvents{
    "bridge://action",  "managed://frame",     "managed://closed",
    "overlay://hotkey", "overlay://raw-input", "media://event"};

bool native_only(std::string_view event) {
  return std::find(kNativeOnlyEvents.begin(), kNativeOnlyEvents.end(), event) !=
         kNativeOnlyEvents.end();
}

// A missing payload becomes the JSON text null, so the hub is handed JSON text either way.
std::string payload_text(const std::optional<json::Value>& payload) {
  return payload ? json::write_compact(*payload) : std::string("null");
}

// The id returned here is what the page hands back as eventId to unlisten. The caller's label goes
// along in both calls, so the page does not get to name the window itself.
std::uint64_t listen(HostEvents& host, CallingWindow caller, std::string event) {
  return host.event_hub().listen(caller.label, event);
}

void unlisten(HostEvents& host, CallingWindow caller, std::string event, std::uint64_t event_id) {
  host.event_hub().unlisten(caller.label, event, event_id);
}

Result<void> emit(HostEvents& host, std::string event, std::optional<json::Value> payload) {
  if (native_only(event))
    return fail(ErrorCode::Unauthorized, not_allowed_text("plugin:event|emit"));
  host.event_hub().emit(event, payload_text(payload));
  return {};
}

// The event name is judged before the target is looked up, so a native-only event gets the same
// refusal whether or not that window exists.
Result<void> emit_to(HostEvents& host, platform::Desktop& desktop, CallingWindow caller,
                     std::string target, std::string event, std::optional<json::Value> payload) {
  if (native_only(event))
    return fail(ErrorCode::Unauthorized, not_allowed_text("plugin:event|emit_to"));
  auto window = target_window(desktop, caller, target);
  if (!window) return std::unexpected(window.error());
  host.event_hub().emit_to(*window, event, payload_text(payload));
  return {};
}

// The strings after each function name the page's arguments in the order of its parameters; the
// host, desktop and calling window have no name here. Renaming or reordering a parameter means
// checking its entry.
constexpr commands::CommandEntry kEventCommands[] = {
    command<"plugin:event|listen", &listen, "event">(),
    command<"plugin:event|unlisten", &unlisten, "event", "eventId">(),
    command<"plugin:event|emit", &emit, "event", "payload">(),
    command<"plugin:event|emit_to", &emit_to, "target", "event", "payload">(),
};

}  // namespace

std::span<const commands::CommandEntry> event_commands() {
  return kEventCommands;
}

}  // namespace corvalen::desktop::services
