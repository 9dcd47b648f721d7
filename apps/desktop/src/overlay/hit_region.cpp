/*
 * Turns the interactive rectangles reported by the pages into a window's input region. report()
 * stores the latest rectangles and applies them only while the overlay is active; apply_stored()
 * switches it to active and clear() back to passive. The mutex guards the stored values and the
 * flag, which are copied out so that no lock is held while the desktop is called.
 */
#include "overlay/hit_region.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvalen::desktop::overlay {
namespace {

std::int32_t saturate(double value) {
  // Converting NaN or an out-of-range double to an integer is undefined behaviour, so those values
  // are settled before the cast.
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t clamp_to(std::int32_t value, std::int64_t limit) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, limit));
}

HitRegionReport failed(std::string_view error) {
  HitRegionReport report;
  report.error = std::string(error);
  return report;
}

}  // namespace

std::vector<WinRect> css_rects_to_pixels(double css_w, std::int64_t width, std::int64_t height,
                                         const std::vector<CssRect>& rects) {
  std::vector<WinRect> out;
  // Written as a negation so that a NaN width is rejected along with zero and negative ones.
  if (!(css_w > 0) || width <= 0 || height <= 0) return out;
  const double factor = static_cast<double>(width) / css_w;
  for (const CssRect& r : rects) {
    if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
        !std::isfinite(r.bottom)) {
      continue;
    }
    // Rounding outwards keeps partly covered pixels clickable. With width 1500 and css_w 1000 the
    // factor is 1.5, so left 10.5 becomes 15.75 and then 15, and right 20.3 becomes 30.45 and then
    // 31. The same factor serves both axes.
    const WinRect px{
        clamp_to(saturate(std::floor(r.left * factor)), width),
        clamp_to(saturate(std::floor(r.top * factor)), height),
        clamp_to(saturate(std::ceil(r.right * factor)), width),
        clamp_to(saturate(std::ceil(r.bottom * factor)), height),
    };
    // A rectangle wholly outside the window has both edges clamped to the same side, so it is
    // dropped here.
    if (px.right > px.left && px.bottom > px.top) out.push_back(px);
  }
  return out;
}

HitRegionReport apply_hit_region(DesktopApi& api, WindowHandle window, double css_w,
                                 const std::vector<CssRect>& rects) {
  if (window == 0) return failed("no hwnd");
  const auto rect = api.rect(window);
  if (!rect) return failed("GetWindowRect failed");
  const std::int64_t width = std::int64_t{rect->right} - rect->left;
  const std::int64_t height = std::int64_t{rect->bottom} - rect->top;
  HitRegionReport report;
  report.rects = css_rects_to_pixels(css_w, width, height, rects);
  report.window_rect = *rect;
  report.scale = css_w > 0 ? static_cast<double>(width) / css_w : 0;
  if (!report.rects.empty()) {
    report.applied = api.set_region(window, report.rects);
    if (!report.applied) report.error = "SetWindowRgn failed";
  } else {
    // Also reached when every rectangle was dropped, not only when none was passed.
    report.applied = api.set_region(window, std::nullopt);
    if (!report.applied) report.error = "SetWindowRgn(clear) failed";
  }
  return report;
}

HitRegionReport HitRegion::report(DesktopApi& api, WindowHandle calling_window, double css_w,
                                  std::vector<CssRect> rects) {
  bool active = false;
  {
    std::lock_guard lock(mutex_);
    css_w_ = css_w;
    rects_ = rects;
    active = active_;
  }
  if (!active) return failed(kStoredWhilePassive);
  return apply_hit_region(api, calling_window, css_w, rects);
}

HitRegionReport HitRegion::apply_stored(DesktopApi& api, WindowHandle overlay) {
  double css_w = 0;
  std::vector<CssRect> rects;
  {
    std::lock_guard lock(mutex_);
    // Set even when nothing is stored yet, so that the first report to arrive afterwards is
    // applied at once.
    active_ = true;
    css_w = css_w_;
    rects = rects_;
  }
  if (rects.empty()) return failed(kNoSurfaceYet);
  return apply_hit_region(api, overlay, css_w, rects);
}

bool HitRegion::clear(DesktopApi& api, WindowHandle overlay) {
  {
    std::lock_guard lock(mutex_);
    // The flag drops before the region does and even without a window, so later reports are only
    // stored.
    active_ = false;
  }
  if (overlay == 0) return false;
  return api.set_region(overlay, std::nullopt);
}

}  // namespace corvalen::desktop::overlay
