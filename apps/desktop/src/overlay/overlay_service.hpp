#pragma once
// The overlay's and game detection's state for the whole program, and what
// they need of the desktop. Window work runs on the thread that owns the
// display connection, whichever thread the command arrived on.
#include <functional>
#include <memory>
#include <string_view>

#include "overlay/games.hpp"
#include "overlay/handoff.hpp"
#include "overlay/hit_region.hpp"
#include "overlay/hotkey.hpp"
#include "overlay/raw_input.hpp"
#include "platform/desktop_api.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/process_table.hpp"
#include "platform/raw_input_port.hpp"

namespace corvalen::desktop::overlay {

struct OverlayPlatform {
  // Runs `work` on the display's thread and returns once it has run.
  std::function<void(const std::function<void()>& work)> on_display;
  // On the display's thread: the desktop, the native handle of one of our
  // windows by label (0 when there is none) and the global shortcuts.
  std::function<platform::DesktopApi&()> desktop;
  std::function<platform::WindowHandle(std::string_view label)> window_handle;
  std::function<platform::GlobalShortcuts&()> shortcuts;
  ParseAccelerator parse_accelerator;
  // A raw-input port that follows the given overlay window.
  std::function<std::shared_ptr<platform::RawInputPort>(platform::WindowHandle overlay)> raw_input;
  platform::ProcessTableFactory processes;
};

class OverlayService {
 public:
  OverlayService(OverlayPlatform platform, EmitEvent emit);

  bool has_foreground();
  ForegroundTakeReport take_foreground();
  ForegroundRestoreReport restore_foreground(std::string reason);
  ForegroundStatus previous_has_foreground();
  HitRegionReport set_hit_region(std::string_view calling_window, double css_w,
                                 std::vector<CssRect> rects);
  Result<void> set_hotkey(const std::string& accelerator);
  void clear_hotkey();
  InputStatus input_start();
  InputStatus input_status();
  InputStatus input_reinit();
  Result<GamesRunning> games_running(const std::vector<std::string>& exes);
  void games_detection_stop();

 private:
  template <class F>
  auto on_display(F&& work) {
    std::optional<std::invoke_result_t<F>> out;
    platform_.on_display([&] { out.emplace(work()); });
    return std::move(*out);
  }
  OverlayLookup overlay_lookup();

  OverlayPlatform platform_;
  EmitEvent emit_;
  ForegroundHandoff handoff_;
  HitRegion region_;
  HotkeySlot hotkey_;
  RawInputListener input_;
  GameDetection games_;
};

}  // namespace corvalen::desktop::overlay
