#pragma once
// What the overlay service needs of the GTK host: its windows' X11 ids, the
// display, the global shortcuts and the process list.
#include "overlay/overlay_service.hpp"
#include "platform/gtk/gtk_desktop.hpp"

namespace corvalen::desktop::gtk {

overlay::OverlayPlatform make_overlay_platform(WindowList windows,
                                               platform::GlobalShortcuts& shortcuts);

}  // namespace corvalen::desktop::gtk
