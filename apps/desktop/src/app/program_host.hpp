#pragma once
// The program's service graph, built once at start-up: the event hub, the
// desktop services, the overlay, the device bridge, report pictures, the
// managed connections and the threads commands run on. It is the `Host` the
// command layer and the page router see; the GTK backend only draws the
// windows and carries page calls and events to and from it.
#include <filesystem>
#include <memory>
#include <mutex>

#include "commands/dispatcher.hpp"
#include "overlay/overlay_service.hpp"
#include "platform/gtk/gtk_host.hpp"
#include "platform/media_engine.hpp"
#include "shell/async_runtime.hpp"
#include "shell/command_thread.hpp"
#include "shell/event_hub.hpp"
#include "shell/host.hpp"
#include "shell/managed.hpp"

namespace corvalen::desktop {

class ProgramHost final : public Host {
 public:
  ProgramHost(gtk::GtkHost& backend, std::filesystem::path state_dir,
              platform::MediaEngineFactory media_factory);
  ~ProgramHost() override;
  ProgramHost(const ProgramHost&) = delete;
  ProgramHost& operator=(const ProgramHost&) = delete;

  // The services the program's commands take beside the host.
  commands::ProgramServices services() { return {.overlay = &overlay_}; }

  void emit(std::string_view event, std::string payload_json) override;
  EventHub& event_hub() override { return hub_; }
  void exit(int code) override { backend_.exit(code); }
  void post_to_main(std::function<void()> task) override { gtk::post_to_main(std::move(task)); }
  void spawn(std::function<void()> task) override { runtime_.spawn(std::move(task)); }
  void run_on_command_thread(std::function<void()> task) override {
    commands_.post(std::move(task));
  }
  Result<std::filesystem::path> state_dir() override { return state_dir_; }
  Managed& managed() override { return managed_; }
  ChosenFiles& chosen_files() override { return chosen_files_; }
  bridge::BridgeService& bridge() override;
  platform::Desktop& desktop() override { return *desktop_; }
  std::shared_ptr<report::CaptureBackend> report_capture() override;
  Result<platform::MediaEngine*> media_engine() override;

 private:
  gtk::GtkHost& backend_;
  const std::filesystem::path state_dir_;
  Managed managed_;
  ChosenFiles chosen_files_;
  // Who listens to which event, and the desktop services over the windows.
  EventHub hub_;
  std::unique_ptr<platform::Desktop> desktop_;
  overlay::OverlayService overlay_;
  std::once_flag bridge_once_;
  std::unique_ptr<bridge::BridgeService> bridge_;  // made on first use
  std::once_flag capture_once_;
  std::shared_ptr<report::CaptureBackend> capture_;
  platform::MediaEngineFactory media_factory_;
  std::once_flag media_once_;
  Result<std::unique_ptr<platform::MediaEngine>> media_ =
      fail(ErrorCode::Unavailable, "Voice is not available in this program.");
  AsyncRuntime runtime_;
  CommandThread commands_;  // last: joined before the rest goes
};

}  // namespace corvalen::desktop
