/*
 * Keeps at most one global shortcut registered and passes its presses and releases to the pages as
 * small JSON payloads.
 */
#include "overlay/hotkey.hpp"

#include <utility>

namespace corvalen::desktop::overlay {

Result<void> HotkeySlot::set(platform::GlobalShortcuts& shortcuts, const ParseAccelerator& parse,
                             const std::string& accelerator, EmitEvent emit) {
  auto shortcut = parse(accelerator);
  if (!shortcut) return fail(ErrorCode::Invalid, accelerator + " is not a valid shortcut");
  // Releasing the old shortcut first lets the same combination be set again without clashing with
  // itself. clear() locks the mutex, so it must not be held here.
  clear(shortcuts);
  auto registered = shortcuts.register_shortcut(*shortcut, [emit = std::move(emit)](bool pressed) {
    emit(kHotkeyEvent, pressed ? R"({"pressed":true})" : R"({"pressed":false})");
  });
  if (!registered) {
    return fail(ErrorCode::Unavailable,
                accelerator + " could not be registered: " + registered.error().message);
  }
  std::lock_guard lock(mutex_);
  registered_ = std::move(*shortcut);
  return {};
}

void HotkeySlot::clear(platform::GlobalShortcuts& shortcuts) {
  std::lock_guard lock(mutex_);
  if (auto old = std::exchange(registered_, std::nullopt)) shortcuts.unregister(*old);
}

}  // namespace corvalen::desktop::overlay
