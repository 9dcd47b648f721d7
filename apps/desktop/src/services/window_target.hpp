#pragma once
// The window a service command acts on: the one its `label` argument names,
// or the calling window when there is no label.
#include <expected>
#include <optional>
#include <string>

#include "platform/desktop.hpp"
#include "shell/host.hpp"

namespace corvalen::desktop::services {

Result<std::string> target_window(platform::Desktop& desktop, const CallingWindow& caller,
                                  const std::optional<std::string>& label);

std::string no_such_window_text(std::string_view label);

}  // namespace corvalen::desktop::services
