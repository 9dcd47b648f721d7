#pragma once
// The desktop interface over an X11 display: the focus through EWMH
// (_NET_ACTIVE_WINDOW when a window manager runs, the input focus otherwise),
// raise + focus + the EWMH activation request to bring a window forward, the
// pointer for the cursor, the X Shape input region for click-through and the
// hit region, _NET_WM_PID and /proc for process names.
//
// The style word is kept in a property of the window and drives real effects:
// click-through empties the input shape, no-activate clears the input hint,
// topmost asks the window manager to keep the window above, tool window makes
// it a utility window. Reading reports the word, with the click-through and
// no-activate bits taken from the window's actual input shape and hint.
#include <X11/Xlib.h>

#include <functional>
#include <memory>

#include "platform/desktop_api.hpp"

namespace corvalen::desktop::platform::x11 {

// Brackets calls whose X errors must not reach the default handler; `pop`
// syncs and answers the first error code seen since `push` (0: none).
struct ErrorTrap {
  std::function<void()> push;
  std::function<int()> pop;
};

// A trap over Xlib's own error handler, for a display no toolkit manages.
ErrorTrap xlib_error_trap(Display* display);

// Uses the display on the calling thread only; it must outlive the result.
std::unique_ptr<DesktopApi> make_x11_desktop_api(Display* display, ErrorTrap trap);

// The image path of a process for window inspection: argv[0] when it names a
// Windows program (".exe"), else /proc's exe link.
std::expected<std::string, ProcessImageError> process_image_path(std::uint32_t pid);

}  // namespace corvalen::desktop::platform::x11
