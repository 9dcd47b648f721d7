#pragma once
// Accelerator text for global shortcuts: modifiers and one key joined by "+",
// for example "Alt+`", "Ctrl+Shift+O", "F9" or "CommandOrControl+Space".
// Names are matched without regard to case; blanks around parts are ignored.
#include <expected>
#include <string>
#include <string_view>

#include "platform/global_shortcuts.hpp"

namespace corvalen::desktop::services {

// The error names the part that could not be read.
Result<platform::Shortcut> parse_accelerator(std::string_view text);

}  // namespace corvalen::desktop::services
