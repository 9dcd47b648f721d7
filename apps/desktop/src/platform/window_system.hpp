#pragma once
// The program's windows as the host services drive them, by label. Sizes and
// positions are physical pixels; the implementation converts to its own units.
// Callers check that a label names an existing window first.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.hpp"

namespace corvalen::desktop::platform {

enum class WindowFlag {
  visible,
  focused,
  maximized,
  minimized,
  fullscreen,
  decorated,
  resizable,
  always_on_top,
  closable,
  maximizable,
  minimizable,
  enabled,
};

enum class Theme { light, dark };

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // The labels of the windows that exist, in creation order.
  virtual std::vector<std::string> labels() const = 0;

  virtual bool flag(std::string_view label, WindowFlag flag) const = 0;
  // The window with its frame, and its client area, in screen coordinates.
  virtual Rect outer(std::string_view label) const = 0;
  virtual Rect inner(std::string_view label) const = 0;
  // The web view inside its window: position relative to the client area.
  virtual Rect webview(std::string_view label) const = 0;
  virtual double scale_factor(std::string_view label) const = 0;
  virtual std::string title(std::string_view label) const = 0;
  virtual Theme theme(std::string_view label) const = 0;

  virtual void show(std::string_view label) = 0;
  virtual void hide(std::string_view label) = 0;
  // A hidden window's page loads once the window is first shown or this asks
  // for it; for a window whose page has started loading, nothing.
  virtual void open_page(std::string_view label) = 0;
  virtual void set_always_on_top(std::string_view label, bool value) = 0;
  virtual void focus(std::string_view label) = 0;
  // True makes the window transparent to the pointer: clicks reach what lies below.
  virtual void set_ignore_cursor_events(std::string_view label, bool value) = 0;
  // The outer position (frame included) and the inner size.
  virtual void move(std::string_view label, Point position) = 0;
  virtual void resize(std::string_view label, Size size) = 0;
  virtual void toggle_maximize(std::string_view label) = 0;
  // Hands the window to the window manager's move while the primary button is
  // held; without a held button there is nothing to drag.
  virtual void start_dragging(std::string_view label) = 0;
  virtual void set_zoom(std::string_view label, double factor) = 0;

  virtual std::vector<Monitor> monitors() const = 0;
  // The index of the primary monitor in monitors(), when the system names one.
  virtual std::optional<std::size_t> primary_monitor() const = 0;
  virtual Point cursor_position() const = 0;
};

}  // namespace corvalen::desktop::platform
