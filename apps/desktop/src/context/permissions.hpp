#pragma once
// Which host-service commands ("plugin:<service>|<command>") the pages of each
// window may call. The program's own commands are not in this list: both
// windows may call every one of them.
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

}  // namespace corvalen::desktop
