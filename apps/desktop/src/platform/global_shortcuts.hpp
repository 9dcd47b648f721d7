#pragma once
// System-wide keyboard shortcuts for native code (the overlay's hotkey). Pages
// have no way to reach this service.
#include <expected>
#include <functional>
#include <string>

#include <corvalen/base/error.hpp>

namespace corvalen::desktop::platform {

// One key combination: modifiers and the key by its X keysym name ("grave",
// "k", "F9", "space"). Made from accelerator text by services::parse_accelerator.
struct Shortcut {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  std::string key;
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;
  // Takes the combination system-wide; `handler` runs on the event loop with
  // true when it goes down and false when it comes up (key repeat adds
  // nothing). Registering a combination again replaces its handler. Fails
  // with the reason when the system refuses (another program holds it).
  virtual Result<void> register_shortcut(const Shortcut& shortcut,
                                         std::function<void(bool pressed)> handler) = 0;
  virtual void unregister(const Shortcut& shortcut) = 0;
  virtual bool is_registered(const Shortcut& shortcut) const = 0;
};

}  // namespace corvalen::desktop::platform
