// plugin:webview: the page inside each window, its place and its zoom.
#include <cmath>

#include "platform/desktop.hpp"
#include "services/host_services.hpp"
#include "services/records.hpp"
#include "services/window_target.hpp"

namespace corvalen::desktop::services {
namespace {

using commands::command;
using Label = std::optional<std::string>;

// Gives the same labels as the window list, since each page is addressed by the label of its
// window.
std::vector<std::string> get_all_webviews(platform::Desktop& desktop) {
  return desktop.windows().labels();
}

Result<platform::Point> webview_position(platform::Desktop& desktop, CallingWindow caller,
                                         Label label) {
  // A missing label means the caller's own page; an unknown one ends the command here with the
  // not-found error, before the window system is asked about it.
  auto target = target_window(desktop, caller, label);
  if (!target) return std::unexpected(target.error());
  return desktop.windows().webview(*target).position;
}

Result<platform::Size> webview_size(platform::Desktop& desktop, CallingWindow caller, Label label) {
  auto target = target_window(desktop, caller, label);
  if (!target) return std::unexpected(target.error());
  return desktop.windows().webview(*target).size;
}

Result<void> set_webview_zoom(platform::Desktop& desktop, CallingWindow caller, Label label,
                              double value) {
  // NaN needs the isfinite test, because NaN <= 0 is false. The value is checked before the label,
  // so a zoom of 0 for an unknown window reports the zoom.
  if (!std::isfinite(value) || value <= 0) {
    return fail(ErrorCode::Invalid, "The zoom factor must be a number greater than 0.");
  }
  auto target = target_window(desktop, caller, label);
  if (!target) return std::unexpected(target.error());
  desktop.windows().set_zoom(*target, value);
  return {};
}

// The program is built without the web inspector, so there is nothing to toggle.
Result<void> internal_toggle_devtools() {
  return fail(ErrorCode::Unavailable, "The developer tools are not available in Corvalen.");
}

// The strings after a handler are argument keys in the order of its parameters. The desktop and
// the calling window have no key, as they do not come from the page's arguments.
constexpr commands::CommandEntry kWebviewCommands[] = {
    command<"plugin:webview|get_all_webviews", &get_all_webviews>(),
    command<"plugin:webview|webview_position", &webview_position, "label">(),
    command<"plugin:webview|webview_size", &webview_size, "label">(),
    command<"plugin:webview|set_webview_zoom", &set_webview_zoom, "label", "value">(),
    command<"plugin:webview|internal_toggle_devtools", &internal_toggle_devtools>(),
};

}  // namespace

// The span points at an array with static storage, so it stays valid for the whole run.
std::span<const commands::CommandEntry> webview_commands() {
  return kWebviewCommands;
}

}  // namespace corvalen::desktop::services
