#include "commands/overlay_commands.hpp"

#include <algorithm>

#include "platform/desktop.hpp"

namespace corvalen::desktop::commands {

bool overlay_available(Host& host) {
  const auto labels = host.desktop().windows().labels();
  return std::find(labels.begin(), labels.end(), "overlay") != labels.end();
}

bool overlay_has_foreground(Host& host) {
  return host.overlay().has_foreground();
}

overlay::ForegroundTakeReport overlay_take_foreground(Host& host) {
  return host.overlay().take_foreground();
}

overlay::ForegroundRestoreReport overlay_restore_foreground(Host& host, std::string reason) {
  return host.overlay().restore_foreground(std::move(reason));
}

overlay::ForegroundStatus overlay_previous_has_foreground(Host& host) {
  return host.overlay().previous_has_foreground();
}

overlay::HitRegionReport overlay_set_hit_region(Host& host, CallingWindow window, double css_w,
                                                std::vector<overlay::CssRect> rects) {
  return host.overlay().set_hit_region(window.label, css_w, std::move(rects));
}

Result<void> overlay_set_hotkey(Host& host, std::string accelerator) {
  return host.overlay().set_hotkey(accelerator);
}

void overlay_clear_hotkey(Host& host) {
  host.overlay().clear_hotkey();
}

overlay::InputStatus overlay_input_start(Host& host) {
  return host.overlay().input_start();
}

overlay::InputStatus overlay_input_status(Host& host) {
  return host.overlay().input_status();
}

overlay::InputStatus overlay_input_reinit(Host& host) {
  return host.overlay().input_reinit();
}

Result<overlay::GamesRunning> games_running(Host& host, std::vector<std::string> exes) {
  return host.overlay().games_running(exes);
}

void games_detection_stop(Host& host) {
  host.overlay().games_detection_stop();
}

}  // namespace corvalen::desktop::commands
