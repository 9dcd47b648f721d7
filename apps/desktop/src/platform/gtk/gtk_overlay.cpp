// The overlay service over the host's windows: window work on the GTK main
// thread with GDK's own X connection and error traps, raw input on a
// connection of its own to the same display.
// Ours before Xlib's, whose macros (Bool) clash with our JSON layer.
// clang-format off
#include "platform/gtk/gtk_overlay.hpp"
#include "platform/simulated_desktop.hpp"
#include "services/accelerator.hpp"
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include "platform/x11/x11_desktop_api.hpp"
#include "platform/x11/x11_raw_input.hpp"
// clang-format on

#include <future>

namespace corvalen::desktop::gtk {
namespace {

Display* x_display() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

// Inline on the main thread; from another thread, handed over and waited for.
void run_on_main(const std::function<void()>& work) {
  if (g_main_context_is_owner(g_main_context_default())) {
    work();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* pair =
            static_cast<std::pair<const std::function<void()>*, std::promise<void>*>*>(data);
        (*pair->first)();
        pair->second->set_value();
        return G_SOURCE_REMOVE;
      },
      new std::pair<const std::function<void()>*, std::promise<void>*>(&work, &done));
  finished.wait();
}

}  // namespace

overlay::OverlayPlatform make_overlay_platform(WindowList windows,
                                               platform::GlobalShortcuts& shortcuts) {
  // Made on first use, on the main thread, once the display is open.
  auto desktop = std::make_shared<std::unique_ptr<platform::DesktopApi>>();
  return {
      .on_display = &run_on_main,
      .desktop = [desktop]() -> platform::DesktopApi& {
        if (!*desktop) {
          if (Display* x = x_display()) {
            GdkDisplay* gdk = gdk_display_get_default();
            *desktop = platform::x11::make_x11_desktop_api(
                x, {.push = [gdk] { gdk_x11_display_error_trap_push(gdk); },
                    .pop = [gdk] { return gdk_x11_display_error_trap_pop(gdk); }});
          } else {
            // Not an X11 session: a desktop with no windows, so every report
            // says the overlay is not available.
            *desktop = std::make_unique<platform::SimulatedDesktop>();
          }
        }
        return **desktop;
      },
      .window_handle = [windows](std::string_view label) -> platform::WindowHandle {
        for (const NativeWindow& w : windows()) {
          if (w.label != label) continue;
          GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
          if (gdk && GDK_IS_X11_WINDOW(gdk)) return gdk_x11_window_get_xid(gdk);
        }
        return 0;
      },
      .shortcuts = [&shortcuts]() -> platform::GlobalShortcuts& { return shortcuts; },
      .parse_accelerator = &services::parse_accelerator,
      .raw_input = [](platform::WindowHandle overlay) -> std::shared_ptr<platform::RawInputPort> {
        Display* x = x_display();
        if (!x) return nullptr;
        return platform::x11::make_x11_raw_input_port(DisplayString(x), overlay);
      },
      .processes = [] { return platform::make_proc_process_table(); },
  };
}

}  // namespace corvalen::desktop::gtk
