// The windows over GTK: GTK works in logical pixels, the pages in physical
// ones, so every value crosses the window's scale factor here.
#include <gdk/gdkx.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>

#include "platform/gtk/gtk_desktop.hpp"
#include "platform/gtk/navigation.hpp"

namespace corvalen::desktop::gtk {
namespace {

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::WindowFlag;

// Rounds to the nearest logical pixel, halves away from zero: 101 physical at scale 2 is 50.5 and
// becomes 51, which reads back as 102. An odd physical value therefore does not survive a round
// trip through move() or resize() at that scale.
int to_logical(int physical, int scale) {
  return static_cast<int>(std::lround(static_cast<double>(physical) / scale));
}

// Position and size are both multiplied, so the result is exact: a 400x300 window at (10, 20) with
// scale 2 becomes 800x600 at (20, 40).
Rect scaled(int x, int y, int width, int height, int scale) {
  return {{x * scale, y * scale}, {width * scale, height * scale}};
}

Rect scaled(const GdkRectangle& r, int scale) {
  return scaled(r.x, r.y, r.width, r.height, scale);
}

// The default seat's pointer, used both for the cursor position and for starting a drag.
GdkDevice* pointer_of(GdkDisplay* display) {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(display));
}

// Keeps no window pointers between calls: each call looks its label up afresh through find(), so a
// window that is gone is noticed. GTK is not thread-safe, so these methods belong on the main
// loop's thread.
class GtkWindowSystem final : public platform::WindowSystem {
 public:
  explicit GtkWindowSystem(WindowList windows) : windows_(std::move(windows)) {}

  // Lists whatever the window list holds, including an entry whose window or view is null, which
  // find() would pass over.
  std::vector<std::string> labels() const override {
    std::vector<std::string> out;
    for (const auto& w : windows_()) out.push_back(w.label);
    return out;
  }

  bool flag(std::string_view label, WindowFlag flag) const override {
    const auto w = find(label);
    if (!w.window) return false;
    GtkWindow* window = w.window;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // The GdkWindow exists only once the widget is realized. Before that the state is empty, so
    // minimized and fullscreen answer false.
    const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
    switch (flag) {
      case WindowFlag::visible:
        // This is the widget's own show/hide flag, so a minimized window still counts as visible.
        return gtk_widget_get_visible(GTK_WIDGET(window));
      case WindowFlag::focused:
        return gtk_window_is_active(window);
      case WindowFlag::maximized:
        return gtk_window_is_maximized(window);
      case WindowFlag::minimized:
        return (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
      case WindowFlag::fullscreen:
        return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
      case WindowFlag::decorated:
        return gtk_window_get_decorated(window);
      case WindowFlag::resizable:
      // GTK 3 has no separate maximizable setting, so both questions get the resizable answer.
      case WindowFlag::maximizable:
        return gtk_window_get_resizable(window);
      case WindowFlag::always_on_top: {
        // GTK has no getter; the window manager confirms a change only later.
        if (const auto asked = keep_above_.find(std::string(label)); asked != keep_above_.end()) {
          // The last value asked for wins over the reported state, so a query right after
          // set_always_on_top() already agrees with it. The state below only answers until that
          // method is first called for the label.
          return asked->second;
        }
        return (state & GDK_WINDOW_STATE_ABOVE) != 0;
      }
      case WindowFlag::closable:
        return gtk_window_get_deletable(window);
      case WindowFlag::minimizable:
        return true;
      case WindowFlag::enabled:
        return gtk_widget_is_sensitive(GTK_WIDGET(window));
    }
    return false;
  }

  // The frame extents include the window manager's borders and title bar, in root window
  // coordinates. They mean something only while the window is mapped; otherwise the position and
  // size GTK remembers are used.
  Rect outer(std::string_view label) const override {
    const auto w = find(label);
    if (!w.window) return {};
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
    if (gdk && gtk_widget_get_mapped(GTK_WIDGET(w.window))) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      return scaled(frame, scale);
    }
    return unmapped(w.window, scale);
  }

  // The origin is the top left of the GDK window itself in root coordinates, so what the window
  // manager draws around it is left out. For an unmapped window this gives the same rectangle as
  // outer().
  Rect inner(std::string_view label) const override {
    const auto w = find(label);
    if (!w.window) return {};
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
    if (gdk && gtk_widget_get_mapped(GTK_WIDGET(w.window))) {
      int x = 0, y = 0;
      gdk_window_get_origin(gdk, &x, &y);
      return scaled(x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk), scale);
    }
    return unmapped(w.window, scale);
  }

  // Unlike outer() and inner(), the position is relative to the window and not the screen: a view
  // 30 logical pixels below the window's top at scale 2 gives y = 60.
  Rect webview(std::string_view label) const override {
    const auto w = find(label);
    if (!w.window) return {};
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(w.view), GTK_WIDGET(w.window), 0, 0, &x, &y);
    GtkAllocation allocation;
    gtk_widget_get_allocation(GTK_WIDGET(w.view), &allocation);
    return scaled(x, y, allocation.width, allocation.height, scale);
  }

  double scale_factor(std::string_view label) const override {
    const auto w = find(label);
    return w.window ? gtk_widget_get_scale_factor(GTK_WIDGET(w.window)) : 1;
  }

  std::string title(std::string_view label) const override {
    const auto w = find(label);
    const char* text = w.window ? gtk_window_get_title(w.window) : nullptr;
    // A window without a title yields null, which must not reach the std::string constructor.
    return text ? text : "";
  }

  platform::Theme theme(std::string_view label) const override {
    const auto w = find(label);
    if (!w.window) return platform::Theme::light;
    GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(w.window));
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    // g_object_get returns a newly allocated string, so it is copied here before being freed.
    std::string lower = name ? name : "";
    g_free(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Either sign is enough: the prefer-dark setting, or a theme name containing "dark" in any
    // case, as in "Adwaita-dark".
    const bool dark = prefer_dark || lower.find("dark") != std::string::npos;
    return dark ? platform::Theme::dark : platform::Theme::light;
  }

  void open_page(std::string_view label) override {
    if (WebKitWebView* view = find(label).view) open_held_page(view);
  }

  void show(std::string_view label) override {
    // Shows the toplevel only; gtk_widget_show does not reach its children, which need to be
    // visible already.
    if (GtkWindow* window = find(label).window) gtk_widget_show(GTK_WIDGET(window));
  }

  void hide(std::string_view label) override {
    if (GtkWindow* window = find(label).window) gtk_widget_hide(GTK_WIDGET(window));
  }

  void set_always_on_top(std::string_view label, bool value) override {
    GtkWindow* window = find(label).window;
    if (!window) return;
    gtk_window_set_keep_above(window, value);
    // Recorded for flag(), since the call above is only a request to the window manager.
    keep_above_[std::string(label)] = value;
  }

  void focus(std::string_view label) override {
    GtkWindow* window = find(label).window;
    if (!window) return;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // A real server time: window managers ignore a request stamped "now"
    // when they guard against focus stealing.
    const guint32 time =
        gdk && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME;
    // Presenting does more than move the keyboard focus: it also shows a hidden window and
    // restores a minimized one.
    gtk_window_present_with_time(window, time);
  }

  void set_ignore_cursor_events(std::string_view label, bool value) override {
    GtkWindow* found = find(label).window;
    if (!found) return;
    GtkWidget* window = GTK_WIDGET(found);
    if (value) {
      // An empty input region: the pointer passes through to what is below.
      cairo_region_t* none = cairo_region_create();
      // GTK keeps its own copy of the region, so ours can be destroyed right after.
      gtk_widget_input_shape_combine_region(window, none);
      cairo_region_destroy(none);
    } else {
      // Null removes the shape, and the whole window takes pointer input again. An empty region
      // means the opposite.
      gtk_widget_input_shape_combine_region(window, nullptr);
    }
  }

  void move(std::string_view label, Point position) override {
    GtkWindow* window = find(label).window;
    if (!window) return;
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    gtk_window_move(window, to_logical(position.x, scale), to_logical(position.y, scale));
  }

  void resize(std::string_view label, Size size) override {
    GtkWindow* window = find(label).window;
    if (!window) return;
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    // GTK accepts only sizes above zero, and rounding can reach zero: 1 physical pixel at scale 3
    // is 0.33, which rounds to 0 and is raised to 1.
    gtk_window_resize(window, std::max(1, to_logical(size.width, scale)),
                      std::max(1, to_logical(size.height, scale)));
  }

  void toggle_maximize(std::string_view label) override {
    GtkWindow* window = find(label).window;
    if (!window) return;
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
  }

  // Hands the move over to the window manager, which follows the pointer from here on. It needs a
  // mapped window and a primary button that is still down.
  void start_dragging(std::string_view label) override {
    GtkWindow* window = find(label).window;
    if (!window) return;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gdk || !gtk_widget_get_mapped(GTK_WIDGET(window))) return;
    GdkDevice* pointer = pointer_of(gtk_widget_get_display(GTK_WIDGET(window)));
    GdkModifierType buttons{};
    gdk_device_get_state(pointer, gdk, nullptr, &buttons);
    // The button may have been released before this call arrives. Starting a move then could leave
    // the window stuck to the pointer with no release to end it.
    if ((buttons & GDK_BUTTON1_MASK) == 0) return;
    int x = 0, y = 0;
    // These stay in logical root coordinates, unscaled, because they go straight back to GDK.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gdk_window_begin_move_drag_for_device(gdk, pointer, 1, x, y, gtk_get_current_event_time());
  }

  void set_zoom(std::string_view label, double factor) override {
    if (WebKitWebView* view = find(label).view) webkit_web_view_set_zoom_level(view, factor);
  }

  // The order is GDK's monitor index, which primary_monitor() relies on. Each monitor is scaled by
  // its own factor, and the work area leaves out space reserved by panels and docks.
  std::vector<platform::Monitor> monitors() const override {
    GdkDisplay* display = gdk_display_get_default();
    std::vector<platform::Monitor> out;
    if (!display) return out;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      const int scale = gdk_monitor_get_scale_factor(monitor);
      GdkRectangle area, work;
      gdk_monitor_get_geometry(monitor, &area);
      gdk_monitor_get_workarea(monitor, &work);
      const char* model = gdk_monitor_get_model(monitor);
      out.push_back({model ? std::optional<std::string>(model) : std::nullopt, scaled(area, scale),
                     static_cast<double>(scale), scaled(work, scale)});
    }
    return out;
  }

  // GDK names the primary monitor by pointer, so it is searched for to get its index into
  // monitors(). A display may have no primary monitor, which gives nullopt.
  std::optional<std::size_t> primary_monitor() const override {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* primary = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!primary) return std::nullopt;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      if (gdk_display_get_monitor(display, i) == primary) return static_cast<std::size_t>(i);
    }
    return std::nullopt;
  }

  Point cursor_position() const override {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    int x = 0, y = 0;
    gdk_device_get_position(pointer_of(display), nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    // The cursor belongs to no particular window, so the scale comes from the monitor it is on:
    // (300, 200) on a scale 2 monitor becomes (600, 400).
    const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return {x * scale, y * scale};
  }

 private:
  // Callers check the label first; should the window be gone all the same,
  // queries answer empty values and changes do nothing.
  NativeWindow find(std::string_view label) const {
    // An entry counts only with both window and view present, so callers may test either one and
    // use both. The pointers are borrowed from the host, not owned.
    for (auto& w : windows_()) {
      if (w.label == label && w.window && w.view) return w;
    }
    return {std::string(label), nullptr, nullptr};
  }

  // A window that is not on screen: where and how large it will be shown.
  static Rect unmapped(GtkWindow* window, int scale) {
    // GTK's size leaves out window manager decorations, so outer() reports no frame until the
    // window is mapped.
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &width, &height);
    return scaled(x, y, width, height, scale);
  }

  // A function rather than a stored list; calling it gives the windows as they are at that moment.
  WindowList windows_;
  // Last always-on-top value requested per label. A missing entry means none was requested, which
  // differs from a stored false.
  std::map<std::string, bool> keep_above_;
};

}  // namespace

std::unique_ptr<platform::WindowSystem> make_window_system(WindowList windows) {
  return std::make_unique<GtkWindowSystem>(std::move(windows));
}

}  // namespace corvalen::desktop::gtk
