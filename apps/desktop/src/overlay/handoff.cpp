/*
 * Moves the foreground and the cursor between the game and the overlay, and records how each step
 * went. take() saves the foreground window and cursor position, makes the overlay focusable,
 * applies its hit region and activates it. restore() undoes this and consumes the saved state; if
 * the overlay is still in front afterwards, it looks for another program's window to activate. The
 * mutex covers just the saved fields and is not held during desktop calls, while the hit region's
 * own active flag follows the same take and restore.
 */
#include "overlay/handoff.hpp"

#include <utility>

#include "overlay/window_probe.hpp"

namespace corvalen::desktop::overlay {
namespace {

// Writes the style with the focus pair cleared or set; true when it already
// was so, else whether the read-back equals what was written.
bool switch_focus_styles(DesktopApi& api, WindowHandle overlay, bool set) {
  const std::uint64_t current = api.style(overlay).value_or(0);
  const std::uint64_t wanted = set ? (current | kFocusStyles) : (current & ~kFocusStyles);
  if (wanted == current) return true;
  api.set_style(overlay, wanted);
  return api.style(overlay) == wanted;
}

}  // namespace

bool force_foreground(DesktopApi& api, WindowHandle target) {
  api.activate(target);
  return api.foreground() == target;
}

ForegroundTakeReport ForegroundHandoff::take(DesktopApi& api, const OverlayLookup& lookup,
                                             HitRegion& region) {
  ForegroundTakeReport report;
  const WindowHandle overlay = lookup();
  if (overlay == 0) {
    report.error = std::string(kOverlayUnavailable);
    return report;
  }
  // Read before anything is changed: once the overlay has been activated, the window to return to
  // could no longer be found this way.
  const WindowHandle previous = api.foreground();
  auto described = window_process_and_title(api, previous);
  report.previous_process = std::move(described.process);
  report.previous_window = first_characters(described.title, 80);
  const auto cursor = api.cursor();
  {
    std::lock_guard lock(mutex_);
    previous_ = previous;
    cursor_saved_ = cursor.has_value();
    cursor_ = cursor.value_or(platform::ScreenPoint{});
  }
  // Styles and region come before the activation, so that the overlay can already accept focus and
  // clicks when it comes to the front.
  report.focusable_set = switch_focus_styles(api, overlay, false);
  report.hit_region_after = region.apply_stored(api, overlay);
  report.clip_released = api.release_cursor_clip();
  report.foreground_taken = force_foreground(api, overlay);
  report.overlay_focused = api.foreground() == overlay;
  if (const auto rect = api.rect(overlay)) {
    // The cursor goes to the middle of the overlay. The sum is made in 64 bits because two large
    // 32-bit coordinates could overflow; left 100 and right 500 give 300.
    api.set_cursor({static_cast<std::int32_t>((std::int64_t{rect->left} + rect->right) / 2),
                    static_cast<std::int32_t>((std::int64_t{rect->top} + rect->bottom) / 2)});
  }
  // The result is treated as a display counter, with the cursor visible from 0 upwards. If the
  // first call returns -3 and each call adds one, three more reach 0; the bound of eight extra
  // calls keeps a counter that never rises from looping forever.
  int count = api.show_cursor();
  for (int extra = 0; count < 0 && extra < 8; ++extra) count = api.show_cursor();
  report.cursor_visible = count >= 0;
  return report;
}

ForegroundRestoreReport ForegroundHandoff::restore(DesktopApi& api, const OverlayLookup& lookup,
                                                   HitRegion& region, std::string reason) {
  ForegroundRestoreReport report;
  report.reason = std::move(reason);
  // Without an overlay window this part of the report keeps its defaults, but the cursor and the
  // previous window are still given back below.
  if (const WindowHandle overlay = lookup(); overlay != 0) {
    report.hit_region_cleared = region.clear(api, overlay);
    report.focusable_cleared = switch_focus_styles(api, overlay, true);
    // Read again after the change, so the flags below describe the style the window really has,
    // not the one asked for.
    const std::uint64_t style = api.style(overlay).value_or(0);
    report.transparent_after = (style & platform::kStyleTransparent) != 0;
    report.no_activate_after = (style & platform::kStyleNoActivate) != 0;
    report.layered_after = (style & platform::kStyleLayered) != 0;
    report.tool_window_after = (style & platform::kStyleToolWindow) != 0;
    report.topmost_after = (style & platform::kStyleTopmost) != 0;
    report.no_redirection_bitmap_after = (style & platform::kStyleNoRedirectionBitmap) != 0;
    report.ex_style_after_hex = style_text(style);
    report.rect_after = api.rect(overlay).value_or(WinRect{});
    for (const ProbePoint& point : probe_points(report.rect_after)) {
      report.hit_probe_after.push_back(
          probe_window_at(api, overlay, point.label, point.x, point.y));
    }
    report.children_after = list_child_windows(api, overlay);
  }
  WindowHandle previous = 0;
  bool cursor_saved = false;
  platform::ScreenPoint cursor;
  {
    std::lock_guard lock(mutex_);
    // Taking the values out makes a restore one-shot: a second one without a take in between finds
    // nothing outstanding and leaves the cursor alone.
    previous = std::exchange(previous_, 0);
    cursor_saved = std::exchange(cursor_saved_, false);
    cursor = cursor_;
  }
  if (cursor_saved) report.cursor_restored = api.set_cursor(cursor);
  report.nothing_outstanding = previous == 0;
  // The window may have been closed since the take, so its handle is checked before use.
  if (previous != 0 && api.is_window(previous)) {
    report.restored_process = window_process_and_title(api, previous).process;
    report.foreground_restored = force_foreground(api, previous);
  }
  // Asked again because the handle may have changed during the steps above. The rest is needed
  // only if the overlay kept the foreground, for instance when there was no previous window.
  const WindowHandle overlay = lookup();
  if (overlay == 0) return report;
  report.still_foreground_after_restore = api.foreground() == overlay;
  if (!report.still_foreground_after_restore) return report;

  const std::uint32_t own_pid = api.process_id(overlay);
  WindowHandle candidate = api.next_below(overlay);
  // Walks down from the overlay; unsuitable windows count towards the limit too, which also ends
  // the walk if the order changes underneath it.
  for (std::size_t examined = 0; candidate != 0 && examined < kYieldWalkLimit;
       ++examined, candidate = api.next_below(candidate)) {
    const auto rect = api.rect(candidate);
    const std::uint64_t style = api.style(candidate).value_or(0);
    // The process check keeps the foreground from passing to another window of our own program.
    const bool suitable =
        rect && rect->right > rect->left && rect->bottom > rect->top &&
        (style & (platform::kStyleNoActivate | platform::kStyleToolWindow)) == 0 &&
        api.process_id(candidate) != own_pid && api.is_visible(candidate) &&
        !api.is_minimized(candidate) && api.is_enabled(candidate);
    if (!suitable) continue;
    report.yielded_to_process = window_process_and_title(api, candidate).process;
    // Only the first suitable window is tried; if its activation fails, the report says so and the
    // walk still ends.
    report.foreground_yielded = force_foreground(api, candidate);
    break;
  }
  return report;
}

ForegroundStatus ForegroundHandoff::status(DesktopApi& api, const OverlayLookup& lookup) {
  WindowHandle previous = 0;
  {
    std::lock_guard lock(mutex_);
    previous = previous_;
  }
  ForegroundStatus status;
  // With nothing saved there is nothing to give back, which counts as true.
  status.previous_has_foreground = previous == 0 || api.foreground() == previous;
  status.overlay_has_foreground = overlay_has_foreground(api, lookup);
  if (const WindowHandle overlay = lookup(); overlay != 0) {
    if (const auto cursor = api.cursor()) {
      status.cursor_target = probe_window_at(api, overlay, "cursor", cursor->x, cursor->y);
    }
  }
  return status;
}

bool ForegroundHandoff::overlay_has_foreground(DesktopApi& api, const OverlayLookup& lookup) {
  const WindowHandle overlay = lookup();
  return overlay != 0 && api.foreground() == overlay;
}

}  // namespace corvalen::desktop::overlay
