#pragma once
// The overlay's one global hotkey: registered with the desktop's global
// shortcut service, and every press and release told to the pages as
// "overlay://hotkey" {pressed}.
#include <corvalen/base/error.hpp>

#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/global_shortcuts.hpp"

namespace corvalen::desktop::overlay {

inline constexpr std::string_view kHotkeyEvent = "overlay://hotkey";

// Sends an event with its compact JSON payload to the pages.
using EmitEvent = std::function<void(std::string_view event, std::string payload)>;

// Reads accelerator text ("Alt+`", "Ctrl+Shift+O") as the shortcut service
// understands it.
using ParseAccelerator = std::function<Result<platform::Shortcut>(std::string_view text)>;

class HotkeySlot {
 public:
  // Replaces the registered hotkey. Fails with "<accelerator> is not a valid
  // shortcut" (the old one stays) or "<accelerator> could not be registered:
  // <reason>" (none is left registered).
  Result<void> set(platform::GlobalShortcuts& shortcuts, const ParseAccelerator& parse,
                   const std::string& accelerator, EmitEvent emit);
  void clear(platform::GlobalShortcuts& shortcuts);

 private:
  std::mutex mutex_;
  std::optional<platform::Shortcut> registered_;
};

}  // namespace corvalen::desktop::overlay
