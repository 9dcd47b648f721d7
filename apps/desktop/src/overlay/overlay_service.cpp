/*
 * Puts the overlay's parts behind one set of calls and chooses the thread each runs on.
 * Foreground, hit region and hotkey work goes through on_display, which waits for the work and
 * hands back its result. Raw input and game detection run on the caller's thread and do their own
 * locking.
 */
#include "overlay/overlay_service.hpp"

namespace corvalen::desktop::overlay {

// input_ and games_ are built from the members, not from the parameters, which have been moved
// from by then; this relies on platform_ and emit_ being declared before them.
OverlayService::OverlayService(OverlayPlatform platform, EmitEvent emit)
    : platform_(std::move(platform)),
      emit_(std::move(emit)),
      input_(
          [this]() -> std::shared_ptr<platform::RawInputPort> {
            // Runs when a listener is started, not during construction. Only the handle lookup
            // visits the display's thread; the port is then made on the calling thread.
            const platform::WindowHandle overlay =
                on_display([this] { return platform_.window_handle("overlay"); });
            return platform_.raw_input ? platform_.raw_input(overlay) : nullptr;
          },
          emit_),
      games_(platform_.processes) {}

OverlayLookup OverlayService::overlay_lookup() {
  // The lookup does not switch threads itself, so it may only be called from work already inside
  // on_display.
  return [this] { return platform_.window_handle("overlay"); };
}

bool OverlayService::has_foreground() {
  return on_display([this] {
    return ForegroundHandoff::overlay_has_foreground(platform_.desktop(), overlay_lookup());
  });
}

ForegroundTakeReport OverlayService::take_foreground() {
  return on_display(
      [this] { return handoff_.take(platform_.desktop(), overlay_lookup(), region_); });
}

ForegroundRestoreReport OverlayService::restore_foreground(std::string reason) {
  // Capturing by reference is sound because on_display returns only after the work has run.
  return on_display([&] {
    return handoff_.restore(platform_.desktop(), overlay_lookup(), region_, std::move(reason));
  });
}

ForegroundStatus OverlayService::previous_has_foreground() {
  return on_display([this] { return handoff_.status(platform_.desktop(), overlay_lookup()); });
}

HitRegionReport OverlayService::set_hit_region(std::string_view calling_window, double css_w,
                                               std::vector<CssRect> rects) {
  return on_display([&] {
    return region_.report(platform_.desktop(), platform_.window_handle(calling_window), css_w,
                          std::move(rects));
  });
}

Result<void> OverlayService::set_hotkey(const std::string& accelerator) {
  return on_display([&] {
    return hotkey_.set(platform_.shortcuts(), platform_.parse_accelerator, accelerator, emit_);
  });
}

void OverlayService::clear_hotkey() {
  on_display([this] {
    hotkey_.clear(platform_.shortcuts());
    // on_display stores the result of the work in an optional, which cannot hold void, so a dummy
    // value is returned.
    return true;
  });
}

InputStatus OverlayService::input_start() {
  // This can wait for the listener thread to open its port and answer.
  return input_.start();
}

InputStatus OverlayService::input_status() {
  return input_.status();
}

InputStatus OverlayService::input_reinit() {
  return input_.reinit();
}

Result<GamesRunning> OverlayService::games_running(const std::vector<std::string>& exes) {
  return games_.running(exes);
}

void OverlayService::games_detection_stop() {
  games_.stop();
}

}  // namespace corvalen::desktop::overlay
