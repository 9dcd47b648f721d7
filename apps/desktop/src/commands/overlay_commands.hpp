#pragma once
// The overlay's commands (foreground hand-off, hit region, hotkey, raw input)
// and game detection: each hands its arguments to the program's overlay
// service and answers with its record.
#include <expected>
#include <string>
#include <vector>

#include "overlay/overlay_service.hpp"
#include "overlay/records.hpp"
#include "platform/desktop.hpp"
#include "shell/host.hpp"

namespace corvalen::desktop::commands {

// Whether the program has an overlay window at all.
bool overlay_available(platform::Desktop& desktop);
bool overlay_has_foreground(overlay::OverlayService& service);
overlay::ForegroundTakeReport overlay_take_foreground(overlay::OverlayService& service);
overlay::ForegroundRestoreReport overlay_restore_foreground(overlay::OverlayService& service,
                                                            std::string reason);
overlay::ForegroundStatus overlay_previous_has_foreground(overlay::OverlayService& service);
overlay::HitRegionReport overlay_set_hit_region(overlay::OverlayService& service,
                                                CallingWindow window, double css_w,
                                                std::vector<overlay::CssRect> rects);
Result<void> overlay_set_hotkey(overlay::OverlayService& service, std::string accelerator);
void overlay_clear_hotkey(overlay::OverlayService& service);
overlay::InputStatus overlay_input_start(overlay::OverlayService& service);
overlay::InputStatus overlay_input_status(overlay::OverlayService& service);
overlay::InputStatus overlay_input_reinit(overlay::OverlayService& service);
Result<overlay::GamesRunning> games_running(overlay::OverlayService& service,
                                            std::vector<std::string> exes);
void games_detection_stop(overlay::OverlayService& service);

}  // namespace corvalen::desktop::commands
