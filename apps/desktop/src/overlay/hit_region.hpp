#pragma once
// The overlay's hit region: the rectangles the pages report as interactive,
// kept in CSS pixels and made the window's input region while the overlay is
// interactive, so that clicks elsewhere fall through to the game.
#include <mutex>
#include <vector>

#include "overlay/records.hpp"
#include "platform/desktop_api.hpp"

namespace corvalen::desktop::overlay {

using platform::DesktopApi;
using platform::WindowHandle;

inline constexpr std::string_view kStoredWhilePassive =
    "stored; the overlay is passive (applied on the next take)";
inline constexpr std::string_view kNoSurfaceYet = "no hit surface reported yet - whole window";

// Window-relative device pixels of the rectangles: scaled by width / cssW,
// widened to whole pixels, cut at the window's edges; empty ones dropped.
std::vector<WinRect> css_rects_to_pixels(double css_w, std::int64_t width, std::int64_t height,
                                         const std::vector<CssRect>& rects);

// Converts the rectangles for the window and makes their union its input
// region (none: the whole window takes input).
HitRegionReport apply_hit_region(DesktopApi& api, WindowHandle window, double css_w,
                                 const std::vector<CssRect>& rects);

class HitRegion {
 public:
  // A page's report: stored, and applied at once to the calling window (0 when
  // it has no native handle) while the overlay is interactive.
  HitRegionReport report(DesktopApi& api, WindowHandle calling_window, double css_w,
                         std::vector<CssRect> rects);
  // The overlay turns interactive: the stored rectangles take effect.
  HitRegionReport apply_stored(DesktopApi& api, WindowHandle overlay);
  // The overlay turns passive: its region goes, the rectangles stay stored.
  bool clear(DesktopApi& api, WindowHandle overlay);

 private:
  std::mutex mutex_;
  bool active_ = false;
  double css_w_ = 0;
  std::vector<CssRect> rects_;
};

}  // namespace corvalen::desktop::overlay
