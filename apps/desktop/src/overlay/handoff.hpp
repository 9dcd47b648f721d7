#pragma once
// The overlay's foreground hand-off: take the foreground from the game so the
// player can click the overlay, and give it back to the window that had it
// (or to the next suitable window of another program). Every step's outcome
// goes into the report; a failed step never stops the following ones.
#include <functional>
#include <mutex>
#include <string>

#include "overlay/hit_region.hpp"
#include "overlay/records.hpp"
#include "platform/desktop_api.hpp"

namespace corvalen::desktop::overlay {

inline constexpr std::string_view kOverlayUnavailable = "the overlay window is not available";
inline constexpr std::uint64_t kFocusStyles =
    platform::kStyleTransparent | platform::kStyleNoActivate;
inline constexpr std::size_t kYieldWalkLimit = 256;

// The overlay's native handle, asked afresh on every use; 0 when the host has
// no overlay window or no handle for it.
using OverlayLookup = std::function<WindowHandle()>;

// Brings the window to the front with the keyboard focus; true when it is then
// the foreground window.
bool force_foreground(DesktopApi& api, WindowHandle target);

class ForegroundHandoff {
 public:
  ForegroundTakeReport take(DesktopApi& api, const OverlayLookup& overlay, HitRegion& region);
  ForegroundRestoreReport restore(DesktopApi& api, const OverlayLookup& overlay, HitRegion& region,
                                  std::string reason);
  ForegroundStatus status(DesktopApi& api, const OverlayLookup& overlay);
  static bool overlay_has_foreground(DesktopApi& api, const OverlayLookup& overlay);

 private:
  std::mutex mutex_;
  WindowHandle previous_ = 0;
  bool cursor_saved_ = false;
  platform::ScreenPoint cursor_;
};

}  // namespace corvalen::desktop::overlay
