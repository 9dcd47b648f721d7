// plugin:window: the pages show, hide, move and query the program's windows.
// Every command acts on the window its `label` names (the calling window when
// there is none); the permission list has checked the calling window only.
#include <cmath>

#include "platform/desktop.hpp"
#include "services/host_services.hpp"
#include "services/monitors.hpp"
#include "services/records.hpp"
#include "services/window_target.hpp"

namespace corvalen::desktop::services {
namespace {

using commands::command;
using platform::WindowFlag;
using platform::WindowSystem;
using Label = std::optional<std::string>;

// Screen coordinates the window system can take: well past any real screen,
// well inside its integer range.
constexpr double kCoordinateLimit = 1 << 24;

// Turns a number from the page into an integer coordinate, or fails with `problem` as the message.
// Halves round away from zero: 1920.5 gives 1921 and -0.5 gives -1.
Result<int> coordinate(double value, std::string_view problem) {
  // The isfinite test is what stops NaN, which compares false with the limit. The limit itself,
  // 16777216 in either direction, is accepted; 16777217 is not.
  if (!std::isfinite(value) || std::abs(value) > kCoordinateLimit) {
    return fail(ErrorCode::Invalid, std::string(problem));
  }
  // Rounding has to follow the range check: a value too large for the integer type has no defined
  // result, while everything within the limit fits.
  return static_cast<int>(std::lround(value));
}

// Runs `act` on the target window's system and label.
template <class F>
auto with_window(platform::Desktop& desktop, const CallingWindow& caller, const Label& label, F act)
    -> Result<decltype(act(std::declval<WindowSystem&>(), std::string()))> {
  // The label is settled first, so `act` does not run when no open window has it; the error goes
  // back unchanged.
  auto target = target_window(desktop, caller, label);
  if (!target) return std::unexpected(target.error());
  // The lambdas passed in name no return type and therefore return by value, so a query answers
  // with its own copy and not with a reference into the window system.
  return act(desktop.windows(), *target);
}

// The counterpart of with_window for calls whose result does not matter: whatever `act` returns is
// dropped and success is an empty Result. It is separate because a Result<void> cannot be made by
// returning a void expression.
template <class F>
Result<void> change_window(platform::Desktop& desktop, const CallingWindow& caller,
                           const Label& label, F act) {
  auto target = target_window(desktop, caller, label);
  if (!target) return std::unexpected(target.error());
  act(desktop.windows(), *target);
  return {};
}

// ---- queries ------------------------------------------------------------------

template <WindowFlag Flag>
Result<bool> window_flag(platform::Desktop& desktop, CallingWindow caller, Label label) {
  // The flag is a template argument, so each is_ command in the table gets a function of its own
  // with the same parameters, and the lambda needs no capture.
  return with_window(desktop, caller, label,
                     [](WindowSystem& w, const std::string& l) { return w.flag(l, Flag); });
}

Result<platform::Point> outer_position(platform::Desktop& desktop, CallingWindow caller,
                                       Label label) {
  // Position and size belong to one outer rectangle, but each command asks for it anew, so two
  // calls may describe different moments.
  return with_window(desktop, caller, label,
                     [](WindowSystem& w, const std::string& l) { return w.outer(l).position; });
}

Result<platform::Size> outer_size(platform::Desktop& desktop, CallingWindow caller, Label label) {
  return with_window(desktop, caller, label,
                     [](WindowSystem& w, const std::string& l) { return w.outer(l).size; });
}

Result<platform::Point> inner_position(platform::Desktop& desktop, CallingWindow caller,
                                       Label label) {
  return with_window(desktop, caller, label,
                     [](WindowSystem& w, const std::string& l) { return w.inner(l).position; });
}

Result<platform::Size> inner_size(platform::Desktop& desktop, CallingWindow caller, Label label) {
  return with_window(desktop, caller, label,
                     [](WindowSystem& w, const std::string& l) { return w.inner(l).size; });
}

Result<double> scale_factor(platform::Desktop& desktop, CallingWindow caller, Label label) {
  return with_window(desktop, caller, label,
                     [](WindowSystem& w, const std::string& l) { return w.scale_factor(l); });
}

Result<std::string> title(platform::Desktop& desktop, CallingWindow caller, Label label) {
  return with_window(desktop, caller, label,
                     [](WindowSystem& w, const std::string& l) { return w.title(l); });
}

Result<std::string> theme(platform::Desktop& desktop, CallingWindow caller, Label label) {
  return with_window(desktop, caller, label, [](WindowSystem& w, const std::string& l) {
    // Only dark is tested, so any other value reads as "light". The std::string makes the lambda
    // return an owning string and not a const char*.
    return std::string(w.theme(l) == platform::Theme::dark ? "dark" : "light");
  });
}

// This is the list target_window searches, so each label given here works as a `label` argument
// for as long as its window exists.
std::vector<std::string> get_all_windows(platform::Desktop& desktop) {
  return desktop.windows().labels();
}

std::vector<MonitorRecord> available_monitors(platform::Desktop& desktop) {
  // Keeps the window system's order; with no monitors the answer is an empty list, not an error.
  std::vector<MonitorRecord> out;
  for (const auto& monitor : desktop.windows().monitors()) {
    out.push_back(monitor_record(monitor));
  }
  return out;
}

// Turns the index a lookup found into a record. No index gives nullopt, which callers pass on as a
// successful answer. The index is used without a range check, so it must come from the same list:
// with two monitors, only 0 and 1 will do.
std::optional<MonitorRecord> record_at(const std::vector<platform::Monitor>& monitors,
                                       std::optional<std::size_t> index) {
  if (!index) return std::nullopt;
  return monitor_record(monitors[*index]);
}

std::optional<MonitorRecord> primary_monitor(platform::Desktop& desktop) {
  auto& windows = desktop.windows();
  // List and index are fetched together from one window system, because the index has a meaning
  // only for the list it belongs to.
  return record_at(windows.monitors(), windows.primary_monitor());
}

Result<std::optional<MonitorRecord>> current_monitor(platform::Desktop& desktop,
                                                     CallingWindow caller, Label label) {
  return with_window(desktop, caller, label, [](WindowSystem& w, const std::string& l) {
    // One copy of the list serves both the choice and the reading; a second query could return a
    // different list and leave the index pointing at the wrong monitor.
    const auto monitors = w.monitors();
    // The outer rectangle decides, so the choice takes in the whole window and not just its inner
    // area.
    return record_at(monitors, monitor_for(monitors, w.outer(l)));
  });
}

// Concerns the screen and not a window, so it takes no label and cannot fail for want of a window.
// A coordinate beyond the limit is an error, while a point for which monitor_at finds nothing is a
// successful, empty answer.
Result<std::optional<MonitorRecord>> monitor_from_point(platform::Desktop& desktop, double x,
                                                        double y) {
  const auto px = coordinate(x, "The point is out of range.");
  const auto py = coordinate(y, "The point is out of range.");
  // Both results are tested before either is dereferenced, since reading the value of a failed
  // Result is undefined. An x of 1e9 stops here, before the monitors are asked for.
  if (!px || !py) return fail(ErrorCode::Invalid, "The point is out of range.");
  const auto monitors = desktop.windows().monitors();
  // The lookup uses the rounded point: (99.6, 10.2) is searched as (100, 10).
  return record_at(monitors, monitor_at(monitors, {*px, *py}));
}

// Needs no target window and so has no error of its own, which is why it returns a plain Point.
platform::Point cursor_position(platform::Desktop& desktop) {
  return desktop.windows().cursor_position();
}

// ---- changes ------------------------------------------------------------------

Result<void> show(platform::Desktop& desktop, CallingWindow caller, Label label) {
  // Success means that the window was found and the call was made; change_window does not check
  // that the window is on screen by then.
  return change_window(desktop, caller, label,
                       [](WindowSystem& w, const std::string& l) { w.show(l); });
}

Result<void> hide(platform::Desktop& desktop, CallingWindow caller, Label label) {
  return change_window(desktop, caller, label,
                       [](WindowSystem& w, const std::string& l) { w.hide(l); });
}

// `value` is the wanted state and not a switch, so sending true twice asks for the same thing
// twice.
Result<void> set_always_on_top(platform::Desktop& desktop, CallingWindow caller, Label label,
                               bool value) {
  return change_window(desktop, caller, label, [value](WindowSystem& w, const std::string& l) {
    w.set_always_on_top(l, value);
  });
}

Result<void> set_focus(platform::Desktop& desktop, CallingWindow caller, Label label) {
  return change_window(desktop, caller, label,
                       [](WindowSystem& w, const std::string& l) { w.focus(l); });
}

Result<void> set_ignore_cursor_events(platform::Desktop& desktop, CallingWindow caller, Label label,
                                      bool value) {
  return change_window(desktop, caller, label, [value](WindowSystem& w, const std::string& l) {
    w.set_ignore_cursor_events(l, value);
  });
}

Result<void> set_position(platform::Desktop& desktop, CallingWindow caller, Label label, double x,
                          double y) {
  constexpr std::string_view kProblem = "The window position is out of range.";
  // Both coordinates are checked before the label, so a bad y leaves the window where it is, even
  // when x is fine, and an unknown label is reported only for a valid position.
  const auto px = coordinate(x, kProblem);
  const auto py = coordinate(y, kProblem);
  if (!px || !py) return fail(ErrorCode::Invalid, std::string(kProblem));
  // Capturing by reference works because change_window runs the lambda before it returns; a lambda
  // kept for later would need copies of px and py.
  return change_window(desktop, caller, label, [&](WindowSystem& w, const std::string& l) {
    w.move(l, {*px, *py});
  });
}

// Checks the range first and the minimum second, on the rounded numbers: 0.5 by 1 becomes 1 by 1
// and is accepted, while 0.4 becomes 0 and is refused.
Result<void> set_size(platform::Desktop& desktop, CallingWindow caller, Label label, double width,
                      double height) {
  constexpr std::string_view kProblem = "The window size must be at least 1 by 1 pixel.";
  const auto pw = coordinate(width, "The window size is out of range.");
  const auto ph = coordinate(height, "The window size is out of range.");
  // When both are out of range only the width's error is returned; the two carry the same text.
  if (!pw) return std::unexpected(pw.error());
  if (!ph) return std::unexpected(ph.error());
  // Catches negative sizes too: -5 lies within the coordinate range and passes the checks above.
  if (*pw < 1 || *ph < 1) return fail(ErrorCode::Invalid, std::string(kProblem));
  return change_window(desktop, caller, label, [&](WindowSystem& w, const std::string& l) {
    w.resize(l, {*pw, *ph});
  });
}

// The page names no wanted state, so the outcome depends on how the window stands at that moment;
// is_maximized tells which it is.
Result<void> toggle_maximize(platform::Desktop& desktop, CallingWindow caller, Label label) {
  return change_window(desktop, caller, label,
                       [](WindowSystem& w, const std::string& l) { w.toggle_maximize(l); });
}

Result<void> start_dragging(platform::Desktop& desktop, CallingWindow caller, Label label) {
  return change_window(desktop, caller, label,
                       [](WindowSystem& w, const std::string& l) { w.start_dragging(l); });
}

// "activity_name" and "scene_identifier" name things that exist on other
// systems only; they stay out of the table and so are not found.
constexpr commands::CommandEntry kWindowCommands[] = {
    command<"plugin:window|available_monitors", &available_monitors>(),
    command<"plugin:window|current_monitor", &current_monitor, "label">(),
    command<"plugin:window|primary_monitor", &primary_monitor>(),
    command<"plugin:window|monitor_from_point", &monitor_from_point, "x", "y">(),
    command<"plugin:window|cursor_position", &cursor_position>(),
    command<"plugin:window|get_all_windows", &get_all_windows>(),
    command<"plugin:window|inner_position", &inner_position, "label">(),
    command<"plugin:window|inner_size", &inner_size, "label">(),
    command<"plugin:window|outer_position", &outer_position, "label">(),
    command<"plugin:window|outer_size", &outer_size, "label">(),
    command<"plugin:window|scale_factor", &scale_factor, "label">(),
    command<"plugin:window|title", &title, "label">(),
    command<"plugin:window|theme", &theme, "label">(),
    command<"plugin:window|is_visible", &window_flag<WindowFlag::visible>, "label">(),
    command<"plugin:window|is_focused", &window_flag<WindowFlag::focused>, "label">(),
    command<"plugin:window|is_maximized", &window_flag<WindowFlag::maximized>, "label">(),
    command<"plugin:window|is_minimized", &window_flag<WindowFlag::minimized>, "label">(),
    command<"plugin:window|is_fullscreen", &window_flag<WindowFlag::fullscreen>, "label">(),
    command<"plugin:window|is_decorated", &window_flag<WindowFlag::decorated>, "label">(),
    command<"plugin:window|is_resizable", &window_flag<WindowFlag::resizable>, "label">(),
    command<"plugin:window|is_always_on_top", &window_flag<WindowFlag::always_on_top>, "label">(),
    command<"plugin:window|is_closable", &window_flag<WindowFlag::closable>, "label">(),
    command<"plugin:window|is_maximizable", &window_flag<WindowFlag::maximizable>, "label">(),
    command<"plugin:window|is_minimizable", &window_flag<WindowFlag::minimizable>, "label">(),
    command<"plugin:window|is_enabled", &window_flag<WindowFlag::enabled>, "label">(),
    command<"plugin:window|show", &show, "label">(),
    command<"plugin:window|hide", &hide, "label">(),
    command<"plugin:window|set_always_on_top", &set_always_on_top, "label", "value">(),
    command<"plugin:window|set_focus", &set_focus, "label">(),
    command<"plugin:window|set_ignore_cursor_events", &set_ignore_cursor_events, "label",
            "value">(),
    command<"plugin:window|set_position", &set_position, "label", "x", "y">(),
    command<"plugin:window|set_size", &set_size, "label", "width", "height">(),
    command<"plugin:window|internal_toggle_maximize", &toggle_maximize, "label">(),
    command<"plugin:window|start_dragging", &start_dragging, "label">(),
};

}  // namespace

// A handler can be reached only through an entry in the table; the span takes its length from the
// array, so a new entry needs no change here.
std::span<const commands::CommandEntry> window_commands() {
  return kWindowCommands;
}

}  // namespace corvalen::desktop::services
