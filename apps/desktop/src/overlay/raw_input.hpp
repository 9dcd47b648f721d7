#pragma once
// The raw-input listener: keyboard keys and mouse buttons read system-wide,
// also while a game has the focus, turned into "overlay://raw-input" events
// for the pages. A listener thread owns the system connection; a forwarder
// thread hands the events on, so the listener never waits for the pages.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <corvalen/json/json.hpp>

#include "overlay/hotkey.hpp"
#include "platform/raw_input_port.hpp"

namespace corvalen::desktop::overlay {

inline constexpr std::string_view kRawInputEvent = "overlay://raw-input";
inline constexpr std::string_view kNoListenerWindow =
    "the Raw Input listener window could not be created";

struct InputStatus {
  std::string state;  // "", "starting", "ready", "failed", "reinitialising"
  std::string error;
  bool keyboard = false;
  bool mouse = false;
  std::uint32_t registrations = 0;
  std::uint64_t hwnd = 0;
  bool listener_alive = false;
  std::uint32_t held = 0;
  std::uint64_t generation = 0;
  friend bool operator==(const InputStatus&, const InputStatus&) = default;
};

struct RawInputEvent {
  std::string device;  // "key" or "mouse"
  std::uint16_t code = 0;
  std::string name;
  bool pressed = false;
  bool repeat = false;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  friend bool operator==(const RawInputEvent&, const RawInputEvent&) = default;
};

// Codes held down: keys by virtual-key code, mouse button n as 0x8000 + n.
class HeldKeys {
 public:
  // Adds (press) or removes (release) the code; true when a press found it held.
  bool update(std::uint16_t code, bool pressed);
  void clear();
  std::uint32_t count();
  struct Modifiers {
    bool ctrl = false, shift = false, alt = false;
  };
  Modifiers modifiers();

 private:
  std::mutex mutex_;
  std::set<std::uint16_t> codes_;
};

// One report to its event; nothing for wheel or movement, or another device.
std::optional<RawInputEvent> decode_raw_input(const platform::RawInputRecord& record,
                                              HeldKeys& held);
std::string key_name(std::uint16_t code);

class RawInputListener {
 public:
  struct Options {
    std::chrono::milliseconds open_wait{5000};   // for the listener's handle
    std::chrono::milliseconds reply_wait{5000};  // for each registration reply
    std::size_t queue_limit = 1024;              // events waiting for the forwarder
  };
  RawInputListener(platform::RawInputPortFactory factory, EmitEvent emit, Options options);
  RawInputListener(platform::RawInputPortFactory factory, EmitEvent emit)
      : RawInputListener(std::move(factory), std::move(emit), Options{}) {}
  ~RawInputListener();

  InputStatus start();
  InputStatus status();
  InputStatus reinit();
  // Events the forward queue let go while the pages lagged, since the start.
  std::uint64_t dropped() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace corvalen::desktop::overlay

template <>
struct corvalen::json::Record<corvalen::desktop::overlay::InputStatus> {
  using T = corvalen::desktop::overlay::InputStatus;
  static constexpr std::string_view name = "InputStatus";
  static constexpr auto fields = std::tuple{
      required("state", &T::state),
      required("error", &T::error),
      required("keyboard", &T::keyboard),
      required("mouse", &T::mouse),
      required("registrations", &T::registrations),
      required("hwnd", &T::hwnd),
      required("listenerAlive", &T::listener_alive),
      required("held", &T::held),
      required("generation", &T::generation),
  };
};

template <>
struct corvalen::json::Record<corvalen::desktop::overlay::RawInputEvent> {
  using T = corvalen::desktop::overlay::RawInputEvent;
  static constexpr std::string_view name = "RawInputEvent";
  static constexpr auto fields = std::tuple{
      required("device", &T::device),   required("code", &T::code),     required("name", &T::name),
      required("pressed", &T::pressed), required("repeat", &T::repeat), required("ctrl", &T::ctrl),
      required("shift", &T::shift),     required("alt", &T::alt),
  };
};
