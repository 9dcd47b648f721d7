#pragma once
// The overlay's commands (foreground hand-off, hit region, hotkey, raw input)
// and game detection: each hands its arguments to the program's overlay
// service and answers with its record.
#include <expected>
#include <string>
#include <vector>

#include "overlay/overlay_service.hpp"
#include "overlay/records.hpp"
#include "shell/host.hpp"

namespace corvalen::desktop::commands {

// Whether the program has an overlay window at all.
bool overlay_available(Host& host);
bool overlay_has_foreground(Host& host);
overlay::ForegroundTakeReport overlay_take_foreground(Host& host);
overlay::ForegroundRestoreReport overlay_restore_foreground(Host& host, std::string reason);
overlay::ForegroundStatus overlay_previous_has_foreground(Host& host);
overlay::HitRegionReport overlay_set_hit_region(Host& host, CallingWindow window, double css_w,
                                                std::vector<overlay::CssRect> rects);
Result<void> overlay_set_hotkey(Host& host, std::string accelerator);
void overlay_clear_hotkey(Host& host);
overlay::InputStatus overlay_input_start(Host& host);
overlay::InputStatus overlay_input_status(Host& host);
overlay::InputStatus overlay_input_reinit(Host& host);
Result<overlay::GamesRunning> games_running(Host& host, std::vector<std::string> exes);
void games_detection_stop(Host& host);

}  // namespace corvalen::desktop::commands
