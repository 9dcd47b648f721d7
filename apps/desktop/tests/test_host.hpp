#pragma once
// A host that records what the command layer asks of it.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_desktop.hpp"
#include "services/event_hub.hpp"
#include "shell/command_call.hpp"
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
    std::lock_guard lock(mutex);
    events.push_back({std::string(event), std::move(payload_json)});
  }
  void exit(int code) override { exit_code = code; }
  void post_to_main(std::function<void()> task) override { task(); }
  void spawn(std::function<void()> task) override {
    ++spawned;
    task();
  }
  Managed& managed() override { return managed_table; }
  Result<void> open_with_default_handler(const std::filesystem::path& file) override {
    opened.push_back(file);
    if (open_failure) return fail(ErrorCode::Unavailable, *open_failure);
    return {};
  }
  platform::Desktop& desktop() override { return fake_desktop; }
  services::EventHub& event_hub() override { return hub; }

  std::mutex mutex;
  std::vector<Event> events;
  std::optional<int> exit_code;
  int spawned = 0;
  Managed managed_table;
  std::vector<std::filesystem::path> opened;  // files handed to the default program
  std::optional<std::string> open_failure;    // set to make opening fail
  FakeDesktop fake_desktop;
  // What the event service handed to each window's page.
  struct Delivery {
    std::string window;
    std::string event;
    std::string payload;
    friend bool operator==(const Delivery&, const Delivery&) = default;
  };
  std::vector<Delivery> delivered;
  services::EventHub hub{
      [this](std::string_view window, std::string_view event, const std::string& payload) {
        delivered.push_back({std::string(window), std::string(event), payload});
      }};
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
