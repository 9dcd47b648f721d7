/*
 * Maps window events to host actions by exact label and kind; an event matching neither branch
 * leaves the host and the event untouched.
 */
#include "shell/window_events.hpp"

namespace corvalen::desktop {

void handle_window_event(Host& host, std::string_view label, WindowEvent& event) {
  if (label == "overlay" && event.kind == WindowEventKind::close_requested) {
    event.close_refused = true;
    host.emit("overlay://close", "null");
  } else if (label == "main" && event.kind == WindowEventKind::destroyed) {
    host.exit(0);
  }
}

}  // namespace corvalen::desktop
