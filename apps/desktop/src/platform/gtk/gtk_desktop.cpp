/*
 * Builds each desktop service through its factory; the window system and the file dialog share one
 * source of windows.
 */
#include "platform/gtk/gtk_desktop.hpp"

namespace corvalen::desktop::gtk {

GtkDesktop::GtkDesktop(WindowList windows)
    : windows_(make_window_system(windows)),
      file_dialog_(make_file_dialog(windows)),
      notifier_(make_notifier()),
      shortcuts_(make_global_shortcuts()),
      opener_(make_opener()) {}

GtkDesktop::~GtkDesktop() = default;

}  // namespace corvalen::desktop::gtk
