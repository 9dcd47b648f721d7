#pragma once
// Descriptions of windows for the hand-off's reports: which process owns a
// window, what a click at a point would reach, and the overlay's child
// windows. They only read.
#include <string>
#include <string_view>
#include <vector>

#include "overlay/records.hpp"
#include "platform/desktop_api.hpp"

namespace corvalen::desktop::overlay {

using platform::DesktopApi;
using platform::WindowHandle;

struct ProcessAndTitle {
  std::string process;  // image file name, or "none", "unknown", "access-denied"
  std::string title;
};

struct ProbePoint {
  std::string_view label;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const ProbePoint&, const ProbePoint&) = default;
};

inline constexpr std::size_t kMaxChildWindows = 32;
inline constexpr std::size_t kMaxTitleCharacters = 255;

ProcessAndTitle window_process_and_title(DesktopApi& api, WindowHandle window);
// Five points of a window rectangle in a fixed order; none for an empty one.
std::vector<ProbePoint> probe_points(const WinRect& rect);
WindowProbe probe_window_at(DesktopApi& api, WindowHandle overlay, std::string_view label,
                            std::int32_t x, std::int32_t y);
std::vector<ChildWindowInfo> list_child_windows(DesktopApi& api, WindowHandle overlay);

// "0x" and the handle in lower-case hexadecimal, no padding.
std::string handle_text(WindowHandle window);
// "0x" and the low 32 bits of a style word as eight lower-case hexadecimal digits.
std::string style_text(std::uint64_t style);
// The first `count` characters of UTF-8 text, invalid sequences replaced first.
std::string first_characters(std::string_view text, std::size_t count);

}  // namespace corvalen::desktop::overlay
