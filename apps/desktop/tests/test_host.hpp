#pragma once
// A host that records what the command layer asks of it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <corvalen/bridge-listener/service.hpp>
#include <corvalen/store/state_dir.hpp>

#include "commands/arguments.hpp"
#include "fake_desktop.hpp"
#include "overlay/overlay_service.hpp"
#include "platform/media_engine.hpp"
#include "platform/simulated_desktop.hpp"
#include "platform/simulated_raw_input_port.hpp"
#include "services/accelerator.hpp"
#include "shell/command_call.hpp"
#include "shell/event_hub.hpp"
#include "shell/host.hpp"
#include "shell/managed.hpp"

namespace corvalen::desktop {

class TestHost final : public Host {
 public:
  struct Event {
    std::string name;
    std::string payload;
    friend bool operator==(const Event&, const Event&) = default;
  };

  void emit(std::string_view event, std::string payload_json) override {
    {
      std::lock_guard lock(mutex);
      events.push_back({std::string(event), std::move(payload_json)});
    }
    emitted.notify_all();
  }
  // The events so far, once there are at least `count` of them; the limit only
  // bounds a failing test. For events emitted from another thread: the caller
  // sleeps until one arrives instead of polling for it.
  std::vector<Event> wait_for_events(std::size_t count,
                                     std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex);
    emitted.wait_for(lock, limit, [&] { return events.size() >= count; });
    return events;
  }
  void exit(int code) override { exit_code = code; }
  void post_to_main(std::function<void()> task) override { task(); }
  void spawn(std::function<void()> task) override {
    ++spawned;
    if (async_pool) return async_pool(std::move(task));
    task();
  }
  // A bridge that is never started here: its commands' tests live with it.
  bridge::BridgeService& bridge() override { return bridge_service; }
  void run_on_command_thread(std::function<void()> task) override {
    ++on_command_thread;
    task();
  }
  // Read anew on every call, as tests change the environment between them.
  Result<std::filesystem::path> state_dir() override { return store::resolve_state_dir(); }
  Managed& managed() override { return managed_table; }
  ChosenFiles& chosen_files() override { return chosen; }
  platform::Desktop& desktop() override { return fake_desktop; }
  EventHub& event_hub() override { return hub; }
  // The services the program's commands take beside the host.
  commands::ProgramServices services() { return {.overlay = &overlay_service}; }
  Result<platform::MediaEngine*> media_engine() override {
    if (!media) return fail(ErrorCode::Unavailable, "Voice needs parts this system lacks.");
    return media;
  }

  std::mutex mutex;
  std::condition_variable emitted;
  std::vector<Event> events;
  std::optional<int> exit_code;
  int spawned = 0;
  // Where spawned tasks run; unset, they run at once on the calling thread.
  std::function<void(std::function<void()>)> async_pool;
  int on_command_thread = 0;
  platform::MediaEngine* media = nullptr;  // none: voice is unavailable
  Managed managed_table;
  ChosenFiles chosen;
  bridge::BridgeService bridge_service{bridge::BridgeOptions{}};
  FakeDesktop fake_desktop;
  // Files handed to the default program; set open_failure to make opening fail.
  std::vector<std::filesystem::path>& opened = fake_desktop.files.opened;
  std::optional<std::string>& open_failure = fake_desktop.files.open_failure;
  // What the event service handed to each window's page.
  struct Delivery {
    std::string window;
    std::string event;
    std::string payload;
    friend bool operator==(const Delivery&, const Delivery&) = default;
  };
  std::vector<Delivery> delivered;
  EventHub hub{[this](std::string_view window, std::string_view event, const std::string& payload) {
    delivered.push_back({std::string(window), std::string(event), payload});
  }};

  // The overlay's desktop: windows by label, raw-input ports as they are
  // made, and the running processes by name.
  platform::SimulatedDesktop sim_desktop;
  std::map<std::string, platform::WindowHandle, std::less<>> native_windows;
  std::vector<std::shared_ptr<platform::SimulatedRawInputPort>> raw_ports;
  std::vector<std::string> processes;
  overlay::OverlayService overlay_service{
      {.on_display = [](const std::function<void()>& work) { work(); },
       .desktop = [this]() -> platform::DesktopApi& { return sim_desktop; },
       .window_handle = [this](std::string_view label) -> platform::WindowHandle {
         auto it = native_windows.find(label);
         return it == native_windows.end() ? 0 : it->second;
       },
       .shortcuts = [this]() -> platform::GlobalShortcuts& { return fake_desktop.keys; },
       .parse_accelerator = &services::parse_accelerator,
       .raw_input = [this](platform::WindowHandle) -> std::shared_ptr<platform::RawInputPort> {
         raw_ports.push_back(std::make_shared<platform::SimulatedRawInputPort>());
         return raw_ports.back();
       },
       .processes = [this] { return std::make_unique<NamedProcesses>(processes); }},
      [this](std::string_view event, std::string payload) { emit(event, std::move(payload)); }};

 private:
  struct NamedProcesses final : platform::ProcessTable {
    explicit NamedProcesses(const std::vector<std::string>& names_in) : source(names_in) {}
    void refresh() override {}
    std::vector<std::string> names() const override { return source; }
    const std::vector<std::string>& source;
  };
};

// Keeps the one answer a call gets.
class RecordingReply final : public Reply {
 public:
  void send(bool ok_value, std::string json) override {
    ++count;
    ok = ok_value;
    text = std::move(json);
  }
  int count = 0;
  bool ok = false;
  std::string text;
};

}  // namespace corvalen::desktop
