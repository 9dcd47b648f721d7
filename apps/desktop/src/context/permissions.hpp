#pragma once
// Which host-service commands ("plugin:<service>|<command>") the pages of each
// window may call, and which of the program's own commands the overlay window
// may call: the main window may call all of them, the overlay only the few its
// page needs, so a page in the overlay cannot pair devices, change settings or
// answer device presses.
#include <cstdint>
#include <span>
#include <string_view>

namespace corvalen::desktop {

enum class WindowMask : std::uint8_t { main = 1, overlay = 2, both = 3 };

struct Grant {
  std::string_view service;
  std::string_view command;
  WindowMask windows;
};

std::span<const Grant> permission_grants();

enum class HostCommandCheck { granted, not_allowed, not_found };

// A call is granted only to our own pages, only from a window its grant names.
// Names outside the host's services are not found; known ones without a grant
// are not allowed.
HostCommandCheck check_host_command(std::string_view name, std::string_view window_label,
                                    bool from_own_page);

// The program's own commands: the overlay window may call only its short list.
bool program_command_allowed(std::string_view name, std::string_view window_label);

// Window commands act on the window their label names; the overlay's page may
// only act on (and ask about) its own window.
bool window_target_allowed(std::string_view caller_label, std::string_view target_label);

}  // namespace corvalen::desktop
