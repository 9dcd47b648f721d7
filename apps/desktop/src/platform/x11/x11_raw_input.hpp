#pragma once
// The raw-input port over XInput2: raw key and button events selected on the
// root window of a display connection of its own, so keys and buttons arrive
// whichever window has the focus. Reading follows the overlay window: the
// events are selected only while the overlay is mapped (shown), and dropped
// from the selection the moment it is hidden.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/raw_input_port.hpp"

namespace corvalen::desktop::platform::x11 {

// `display_name` as XOpenDisplay takes it (empty: $DISPLAY); `overlay` the
// overlay window's id on that display.
std::shared_ptr<RawInputPort> make_x11_raw_input_port(std::string display_name,
                                                      std::uint64_t overlay);

// Virtual-key code of an X keysym (the codes the pages' bindings use), 0 for
// a key without one.
std::uint16_t virtual_key(unsigned long keysym);
// Button transition flags of an X pointer button: 1 left, 3 right, 2 middle,
// 8 back and 9 forward become buttons 1 to 5; the wheel and others give 0.
std::uint16_t button_flags(int x_button, bool pressed);

}  // namespace corvalen::desktop::platform::x11
