#pragma once
// The desktop's windows as the overlay's foreground hand-off, hit region and
// window inspection see them: windows of every program, not only ours, named by
// 64-bit handles (0 = none). The X11 implementation drives a real display; the
// simulated one keeps a desktop in memory for the tests of the logic above it.
//
// Every window carries an extended style word. Its bits are ours and mean the
// same on every implementation; on X11 they drive real effects (see
// x11/x11_desktop_api.hpp).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace corvalen::desktop::platform {

using WindowHandle = std::uint64_t;

// Style bits.
inline constexpr std::uint64_t kStyleTopmost = 0x8;
inline constexpr std::uint64_t kStyleTransparent = 0x20;  // clicks pass through
inline constexpr std::uint64_t kStyleToolWindow = 0x80;
inline constexpr std::uint64_t kStyleLayered = 0x80000;
inline constexpr std::uint64_t kStyleNoRedirectionBitmap = 0x200000;
inline constexpr std::uint64_t kStyleNoActivate = 0x8000000;  // never takes the focus

// Screen pixels, or pixels relative to a window's top-left corner for regions.
struct WinRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const WinRect&, const WinRect&) = default;
};

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// Why a process's image path could not be had.
enum class ProcessImageError { access_denied, unknown };

class DesktopApi {
 public:
  virtual ~DesktopApi() = default;

  // The window that has the keyboard focus (its top-level window), or 0.
  virtual WindowHandle foreground() = 0;
  // Raises the window and gives it the focus, by every means the system
  // offers; the caller checks foreground() afterwards.
  virtual void activate(WindowHandle window) = 0;

  virtual std::optional<ScreenPoint> cursor() = 0;
  virtual bool set_cursor(ScreenPoint point) = 0;
  // Frees the cursor from any confinement to a rectangle.
  virtual bool release_cursor_clip() = 0;
  // Shows the cursor once more; returns the display count afterwards
  // (negative while it stays hidden).
  virtual int show_cursor() = 0;

  virtual bool is_window(WindowHandle window) = 0;
  virtual std::optional<std::uint64_t> style(WindowHandle window) = 0;
  virtual bool set_style(WindowHandle window, std::uint64_t style) = 0;
  virtual std::optional<WinRect> rect(WindowHandle window) = 0;
  // The window's input region: the union of `rects` (window-relative), or the
  // whole window when `rects` is absent.
  virtual bool set_region(WindowHandle window, std::optional<std::vector<WinRect>> rects) = 0;
  virtual bool is_visible(WindowHandle window) = 0;
  virtual bool is_minimized(WindowHandle window) = 0;
  virtual bool is_enabled(WindowHandle window) = 0;
  virtual std::string title(WindowHandle window) = 0;       // UTF-8
  virtual std::string class_name(WindowHandle window) = 0;  // UTF-8
  // The owning process, 0 when it cannot be told.
  virtual std::uint32_t process_id(WindowHandle window) = 0;
  virtual std::expected<std::string, ProcessImageError> process_image(std::uint32_t pid) = 0;

  // The window a click at the point would reach (the deepest one), or 0.
  virtual WindowHandle window_at(ScreenPoint point) = 0;
  // The top-level window a window belongs to (itself for a top-level one).
  virtual WindowHandle root_of(WindowHandle window) = 0;
  // The top-level window just below this one in stacking order, or 0.
  virtual WindowHandle next_below(WindowHandle window) = 0;
  // The window's descendants, depth first, at most `limit`.
  virtual std::vector<WindowHandle> descendants(WindowHandle window, std::size_t limit) = 0;
};

}  // namespace corvalen::desktop::platform
