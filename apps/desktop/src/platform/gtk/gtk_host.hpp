#pragma once
// The GTK 3 + WebKitGTK host: both windows, the shared web context, the pages'
// scheme, the page bridge and WebDriver automation. Nothing outside this
// folder includes GTK or WebKit.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "context/app_config.hpp"
#include "platform/media_engine.hpp"
#include "shell/command_call.hpp"
#include "shell/host.hpp"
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

class GtkHost final : public Host {
 public:
  explicit GtkHost(GtkHostOptions options);
  ~GtkHost() override;
  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;

  void set_page_call_handler(std::function<void(CommandCall)> handler);
  void set_window_event_handler(std::function<void(std::string_view, WindowEvent&)> handler);
  void set_managed(std::unique_ptr<Managed> managed);
  // How the voice media engine is made, on the pages' first voice call.
  void set_media_engine_factory(platform::MediaEngineFactory factory);
  // Opaque windows and their web views start in the light theme's background
  // colour instead of the dark one, so nothing flashes before the pages paint.
  void set_light_background(bool light);

  // Opens the display, creates the windows from the configuration and runs
  // the event loop. Returns the exit code, or the reason the loop could not run.
  Result<int> run(const AppContext& context, const std::filesystem::path& state_dir);

  void emit(std::string_view event, std::string payload_json) override;
  void exit(int code) override;
  void post_to_main(std::function<void()> task) override;
  void spawn(std::function<void()> task) override;
  void run_on_command_thread(std::function<void()> task) override;
  Result<std::filesystem::path> state_dir() override;
  Managed& managed() override;
  bridge::BridgeService& bridge() override;
  platform::Desktop& desktop() override;
  services::EventHub& event_hub() override;
  overlay::OverlayService& overlay() override;
  std::shared_ptr<report::CaptureBackend> report_capture() override;
  Result<platform::MediaEngine*> media_engine() override;

  struct Impl;  // public only so that the GTK callbacks can reach it

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvalen::desktop::gtk
