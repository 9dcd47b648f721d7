/*
 * Passes the pages' overlay and game-detection requests to the overlay service and returns its
 * records unchanged. The exception is the availability query, which works on the desktop's windows
 * and also starts the overlay's page. No state is kept here, so foreground, hotkey and input state
 * carry over between calls only in the service.
 */
#include "commands/overlay_commands.hpp"

#include <algorithm>

#include "platform/desktop.hpp"

namespace corvalen::desktop::commands {

// The main page asks once its own start is done, before it drives the
// overlay: the overlay's page, held back until then, loads now.
bool overlay_available(platform::Desktop& desktop) {
  const auto labels = desktop.windows().labels();
  // The window is found by its exact label, "overlay", the same one open_page is given below;
  // renaming the window means changing both.
  const bool found = std::find(labels.begin(), labels.end(), "overlay") != labels.end();
  // This query has a side effect: each call that finds the window asks for its page to open.
  // Without such a window nothing is opened and the answer is false.
  if (found) desktop.windows().open_page("overlay");
  return found;
}

bool overlay_has_foreground(overlay::OverlayService& service) {
  return service.has_foreground();
}

overlay::ForegroundTakeReport overlay_take_foreground(overlay::OverlayService& service) {
  return service.take_foreground();
}

overlay::ForegroundRestoreReport overlay_restore_foreground(overlay::OverlayService& service,
                                                            std::string reason) {
  return service.restore_foreground(std::move(reason));
}

overlay::ForegroundStatus overlay_previous_has_foreground(overlay::OverlayService& service) {
  return service.previous_has_foreground();
}

overlay::HitRegionReport overlay_set_hit_region(overlay::OverlayService& service,
                                                CallingWindow window, double css_w,
                                                std::vector<overlay::CssRect> rects) {
  // The region applies to the window that made the call, as its label comes from CallingWindow and
  // not from a fixed name.
  return service.set_hit_region(window.label, css_w, std::move(rects));
}

Result<void> overlay_set_hotkey(overlay::OverlayService& service, std::string accelerator) {
  return service.set_hotkey(accelerator);
}

void overlay_clear_hotkey(overlay::OverlayService& service) {
  service.clear_hotkey();
}

overlay::InputStatus overlay_input_start(overlay::OverlayService& service) {
  return service.input_start();
}

overlay::InputStatus overlay_input_status(overlay::OverlayService& service) {
  return service.input_status();
}

overlay::InputStatus overlay_input_reinit(overlay::OverlayService& service) {
  return service.input_reinit();
}

Result<overlay::GamesRunning> games_running(overlay::OverlayService& service,
                                            std::vector<std::string> exes) {
  return service.games_running(exes);
}

void games_detection_stop(overlay::OverlayService& service) {
  service.games_detection_stop();
}

}  // namespace corvalen::desktop::commands
