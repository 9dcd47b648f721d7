/*
 * Decides from fixed tables what a window's page may call. Host commands, named
 * `plugin:service|command`, need a grant for the calling window; the program's own commands are
 * open except to the overlay, which has a short list. A third rule limits which window a caller
 * may act on. The checks are plain lookups without state, so they can be asked in whatever order
 * the caller likes.
 */
#include "context/permissions.hpp"

#include <algorithm>
#include <array>

namespace corvalen::desktop {
namespace {

using enum WindowMask;

// The default sets of the nine built-in services go to both windows; the main
// window may also open files, notify, zoom and move windows about; the
// frameless overlay may be dragged by its page.
constexpr Grant kGrants[] = {
    // app
    {"app", "bundle_type", both},
    {"app", "identifier", both},
    {"app", "name", both},
    {"app", "register_listener", both},
    {"app", "remove_listener", both},
    {"app", "supports_multiple_windows", both},
    {"app", "version", both},
    {"app", "host_version", both},
    // event
    {"event", "emit", both},
    {"event", "emit_to", both},
    {"event", "listen", both},
    {"event", "unlisten", both},
    // image
    {"image", "from_bytes", both},
    {"image", "from_path", both},
    {"image", "new", both},
    {"image", "rgba", both},
    {"image", "size", both},
    // menu
    {"menu", "append", both},
    {"menu", "create_default", both},
    {"menu", "get", both},
    {"menu", "insert", both},
    {"menu", "is_checked", both},
    {"menu", "is_enabled", both},
    {"menu", "items", both},
    {"menu", "new", both},
    {"menu", "popup", both},
    {"menu", "prepend", both},
    {"menu", "remove", both},
    {"menu", "remove_at", both},
    {"menu", "set_accelerator", both},
    {"menu", "set_as_app_menu", both},
    {"menu", "set_as_help_menu_for_nsapp", both},
    {"menu", "set_as_window_menu", both},
    {"menu", "set_as_windows_menu_for_nsapp", both},
    {"menu", "set_checked", both},
    {"menu", "set_enabled", both},
    {"menu", "set_icon", both},
    {"menu", "set_text", both},
    {"menu", "text", both},
    // path
    {"path", "basename", both},
    {"path", "dirname", both},
    {"path", "extname", both},
    {"path", "is_absolute", both},
    {"path", "join", both},
    {"path", "normalize", both},
    {"path", "resolve", both},
    {"path", "resolve_directory", both},
    // resources
    {"resources", "close", both},
    // tray
    {"tray", "get_by_id", both},
    {"tray", "new", both},
    {"tray", "remove_by_id", both},
    {"tray", "set_icon", both},
    {"tray", "set_icon_as_template", both},
    {"tray", "set_icon_with_as_template", both},
    {"tray", "set_menu", both},
    {"tray", "set_show_menu_on_left_click", both},
    {"tray", "set_temp_dir_path", both},
    {"tray", "set_title", both},
    {"tray", "set_tooltip", both},
    {"tray", "set_visible", both},
    // webview
    {"webview", "get_all_webviews", both},
    {"webview", "internal_toggle_devtools", both},
    {"webview", "webview_position", both},
    {"webview", "webview_size", both},
    {"webview", "set_webview_zoom", main},
    // window
    {"window", "activity_name", both},
    {"window", "available_monitors", both},
    {"window", "current_monitor", both},
    {"window", "cursor_position", both},
    {"window", "get_all_windows", both},
    {"window", "inner_position", both},
    {"window", "inner_size", both},
    {"window", "internal_toggle_maximize", both},
    {"window", "is_always_on_top", both},
    {"window", "is_closable", both},
    {"window", "is_decorated", both},
    {"window", "is_enabled", both},
    {"window", "is_focused", both},
    {"window", "is_fullscreen", both},
    {"window", "is_maximizable", both},
    {"window", "is_maximized", both},
    {"window", "is_minimizable", both},
    {"window", "is_minimized", both},
    {"window", "is_resizable", both},
    {"window", "is_visible", both},
    {"window", "monitor_from_point", both},
    {"window", "outer_position", both},
    {"window", "outer_size", both},
    {"window", "primary_monitor", both},
    {"window", "scale_factor", both},
    {"window", "scene_identifier", both},
    {"window", "theme", both},
    {"window", "title", both},
    {"window", "hide", main},
    {"window", "show", main},
    {"window", "set_always_on_top", main},
    {"window", "set_focus", main},
    {"window", "set_ignore_cursor_events", main},
    {"window", "set_position", main},
    {"window", "set_size", main},
    {"window", "start_dragging", overlay},
    // dialog, notification, opener: main only
    {"dialog", "download", main},
    {"dialog", "open", main},
    {"dialog", "save", main},
    {"notification", "batch", main},
    {"notification", "cancel", main},
    {"notification", "check_permissions", main},
    {"notification", "create_channel", main},
    {"notification", "delete_channel", main},
    {"notification", "get_active", main},
    {"notification", "get_pending", main},
    {"notification", "is_permission_granted", main},
    {"notification", "list_channels", main},
    {"notification", "notify", main},
    {"notification", "permission_state", main},
    {"notification", "register_action_types", main},
    {"notification", "register_listener", main},
    {"notification", "remove_active", main},
    {"notification", "request_permission", main},
    {"notification", "show", main},
    {"opener", "open_path", main},
};

// Being listed here decides between the two refusals: an unlisted service is not_found, a listed
// one without a matching grant is not_allowed. `global-shortcut` has no grant in the table, so its
// commands are refused as not_allowed. Keep the array's size equal to the number of names: spare
// places would be empty views, and `plugin:|x` would then count as a known service.
constexpr std::array<std::string_view, 13> kServices{
    "app",     "event",  "image",  "menu",         "path",   "resources",      "tray",
    "webview", "window", "dialog", "notification", "opener", "global-shortcut"};

constexpr std::string_view kPrefix = "plugin:";

// What the overlay page calls: its clickable rectangles, and the version probe.
constexpr std::array<std::string_view, 2> kOverlayProgramCommands{"overlay_set_hit_region",
                                                                  "protocol_info"};

}  // namespace

// The span views a constant that lives as long as the program, so it may be kept.
std::span<const Grant> permission_grants() {
  return kGrants;
}

// Asks in turn whether the service exists, whether the caller is a known window showing its own
// page, and whether a grant covers it. `plugin:window|hide` splits into `window` and `hide`, whose
// grant is for main: called from `main` it is granted, from `overlay` the masks share no bit and
// it is not_allowed.
HostCommandCheck check_host_command(std::string_view name, std::string_view window_label,
                                    bool from_own_page) {
  if (!name.starts_with(kPrefix)) return HostCommandCheck::not_found;
  // `name`, and the service and command cut from it below, are views into the caller's text;
  // nothing is copied.
  name.remove_prefix(kPrefix.size());
  // The first bar separates the parts. A later bar stays in the command, which then matches no
  // grant, and a name without a bar is not_found.
  const auto bar = name.find('|');
  if (bar == std::string_view::npos) return HostCommandCheck::not_found;
  const auto service = name.substr(0, bar);
  const auto command = name.substr(bar + 1);
  // Comes before the window and page tests, so an unknown service is not_found for every caller,
  // even one that would be refused anyway.
  if (std::find(kServices.begin(), kServices.end(), service) == kServices.end()) {
    return HostCommandCheck::not_found;
  }
  WindowMask window;
  // Labels must match exactly. A further window would be refused all host commands until it gets a
  // branch and a mask here.
  if (window_label == "main") {
    window = main;
  } else if (window_label == "overlay") {
    window = overlay;
  } else {
    return HostCommandCheck::not_allowed;
  }
  // A foreign page gets no host command, not even one granted to both windows, whichever window
  // shows it.
  if (!from_own_page) return HostCommandCheck::not_allowed;
  // The first matching row decides, so a service and command pair belongs in the table once; a
  // second row with another mask would have no effect.
  const auto grant = std::find_if(std::begin(kGrants), std::end(kGrants), [&](const Grant& g) {
    return g.service == service && g.command == command;
  });
  // A command that does not exist in a known service, such as `plugin:app|nothing`, also ends
  // here, so the answer is the same as for one that was not granted.
  if (grant == std::end(kGrants)) return HostCommandCheck::not_allowed;
  // `both` overlaps the mask of either window. `start_dragging` is marked overlay, so from `main`
  // the result is 0 and the call is refused.
  const bool allowed = (static_cast<unsigned>(grant->windows) & static_cast<unsigned>(window)) != 0;
  return allowed ? HostCommandCheck::granted : HostCommandCheck::not_allowed;
}

// Limits the overlay alone: `protocol_info` passes from there, `update_settings` does not. For
// another label the answer is true whatever the name, so this does not tell whether the command
// exists. A command the overlay page newly needs has to be added to its list.
bool program_command_allowed(std::string_view name, std::string_view window_label) {
  if (window_label != "overlay") return true;
  return std::find(kOverlayProgramCommands.begin(), kOverlayProgramCommands.end(), name) !=
         kOverlayProgramCommands.end();
}

// The grants say who may call a command, this says on which window it may act. The overlay may
// name itself but not `main`, while `main` may name either. It matters for commands granted to
// both windows, where the grant alone does not tell the targets apart.
bool window_target_allowed(std::string_view caller_label, std::string_view target_label) {
  return caller_label != "overlay" || target_label == "overlay";
}

}  // namespace corvalen::desktop
