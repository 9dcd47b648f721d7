#pragma once
// The system side of the raw-input listener: a connection of its own, opened
// and served on the listener's own thread, that reads keyboard and mouse
// input system-wide (whichever window has the focus) and carries the
// registration requests of the command side to that thread. The X11 port
// reads XInput2 raw events; tests use a simulated port.
#include <cstdint>
#include <functional>
#include <memory>

namespace corvalen::desktop::platform {

// One keyboard or mouse report in the listener's terms: the key's virtual-key
// code with bit 0 of `flags` set for a release, or the mouse's button
// transition flags (0x0001 button 1 down, 0x0002 button 1 up, 0x0004 button 2
// down, ... 0x0200 button 5 up).
struct RawInputRecord {
  enum class Type : std::uint8_t { mouse = 0, keyboard = 1, other = 2 };
  Type type = Type::other;
  std::uint16_t flags = 0;
  std::uint16_t vkey = 0;
  std::uint16_t button_flags = 0;
};

inline constexpr std::uint16_t kKeyBreak = 0x0001;

// What the listener found registered after it registered or removed the devices.
struct DeviceRegistration {
  std::uint32_t registrations = 0;
  bool keyboard = false;
  bool mouse = false;
  std::uint32_t last_error = 0;
};

class RawInputPort {
 public:
  virtual ~RawInputPort() = default;

  // What the listener thread hands input and requests to.
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void request(std::uint64_t sequence, bool register_devices) = 0;
    virtual void input(const RawInputRecord& record) = 0;
  };

  // Listener thread: opens the connection; its handle, 0 when it failed.
  virtual std::uint64_t open() = 0;
  // Listener thread: serves posted requests and input until the process ends.
  virtual void run(Sink& sink) = 0;
  // Listener thread, inside Sink::request: takes (true) or drops (false) the
  // keyboard and the mouse.
  virtual DeviceRegistration set_devices(bool register_devices) = 0;
  // Listener thread: gives the connection up unused (nobody waits for it).
  virtual void close() = 0;
  // Any thread: queues a request for the listener thread.
  virtual void post(std::uint64_t sequence, bool register_devices) = 0;
};

using RawInputPortFactory = std::function<std::shared_ptr<RawInputPort>()>;

}  // namespace corvalen::desktop::platform
