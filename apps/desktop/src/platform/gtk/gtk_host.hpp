#pragma once
// The GTK 3 + WebKitGTK host: both windows, the shared web context, the pages'
// scheme, the page bridge and WebDriver automation. It draws and carries page
// calls and events; the services behind them are the composition root's
// (app/), which it hands the desktop pieces that need its windows. Nothing
// outside this folder includes GTK or WebKit.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <corvalen/report/capture.hpp>

#include "context/app_config.hpp"
#include "overlay/overlay_service.hpp"
#include "platform/desktop.hpp"
#include "shell/command_call.hpp"
#include "shell/window_events.hpp"

namespace corvalen::desktop::gtk {

struct GtkHostOptions {
  // Allow WebKit's WebDriver automation: both web views are created as
  // controlled by automation and the main one is handed to the session.
  bool automation = false;
  // Told when a window's page has finished loading (used by the start-up
  // benchmark; the program itself sets none).
  std::function<void(std::string_view label)> page_loaded;
};

class GtkHost final {
 public:
  explicit GtkHost(GtkHostOptions options);
  ~GtkHost();
  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;

  void set_page_call_handler(std::function<void(CommandCall)> handler);
  void set_window_event_handler(std::function<void(std::string_view, WindowEvent&)> handler);
  // Told when a window's page gives way to another (reload, navigation), before
  // the new page can call.
  void set_page_left_handler(std::function<void(std::string_view label)> handler);
  // Opaque windows and their web views start in the light theme's background
  // colour instead of the dark one, so nothing flashes before the pages paint.
  void set_light_background(bool light);
  // What the main window's page is sent: `handler` gets its HTML as built and
  // answers, possibly later but on the main loop, with the HTML to send. Set
  // before run(); unset, the page is sent as built.
  void set_main_page_handler(
      std::function<void(std::string html, std::function<void(std::string)> answer)> handler);

  // Opens the display, creates the windows from the configuration and runs
  // the event loop. Returns the exit code, or the reason the loop could not run.
  Result<int> run(const AppContext& context, const std::filesystem::path& state_dir);

  // Hands one event to one window's page, while it shows our own origin. On
  // the event loop's thread.
  void deliver(std::string_view label, std::string_view event, const std::string& payload_json);
  // Ends the event loop (or the process, when no loop runs) with `code`; from
  // any thread.
  void exit(int code);

  // The desktop services over this host's windows, and what the overlay and
  // report pictures need of them, for the composition root to build its
  // services from.
  std::unique_ptr<platform::Desktop> make_desktop();
  overlay::OverlayPlatform make_overlay_platform(platform::GlobalShortcuts& shortcuts);
  std::shared_ptr<report::CaptureBackend> make_report_capture();

  struct Impl;  // public only so that the GTK callbacks can reach it

 private:
  std::unique_ptr<Impl> impl_;
};

// Runs `task` on the GTK main loop, whichever thread asks.
void post_to_main(std::function<void()> task);

// Runs `task` on the GTK main loop once `delay` has passed.
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task);

// Runs a task on the main loop ahead of the loop's ordinary work (the web
// views' messages among it), from any thread: for what a page waits on.
void post_to_main_first(std::function<void()> task);

}  // namespace corvalen::desktop::gtk
