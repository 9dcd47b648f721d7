#pragma once
// What the X11 window capture needs to know of one of our GTK windows. Kept
// apart because gdkx.h brings Xlib's macros, which clash with our headers.
#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

namespace corvalen::desktop::gtk {

struct X11WindowState {
  bool minimized = false;
  std::optional<std::uint64_t> xid;  // none before the window is realised, or off X11
};

// Called on the GTK thread.
X11WindowState x11_window_state(GtkWidget* window);

}  // namespace corvalen::desktop::gtk
