/*
 * Reads the minimised flag and X11 id of a GTK window; one without a GdkWindow yet gets the
 * default state instead.
 */
#include "platform/gtk/x11_window_state.hpp"

#include <gdk/gdkx.h>

namespace corvalen::desktop::gtk {

X11WindowState x11_window_state(GtkWidget* window) {
  X11WindowState out;
  GdkWindow* gdk = gtk_widget_get_window(window);
  if (!gdk) return out;
  out.minimized = (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (GDK_IS_X11_WINDOW(gdk)) out.xid = gdk_x11_window_get_xid(gdk);
  return out;
}

}  // namespace corvalen::desktop::gtk
