#pragma once
#include <string_view>

#include "shell/host.hpp"

namespace corvalen::desktop {

enum class WindowEventKind { close_requested, destroyed, other };

struct WindowEvent {
  WindowEventKind kind;
  bool close_refused = false;  // set by the handler on a close request
};

// The overlay never closes on request: it tells every page instead. The main
// window's close goes through, and its destruction ends the program with 0.
void handle_window_event(Host& host, std::string_view label, WindowEvent& event);

}  // namespace corvalen::desktop
