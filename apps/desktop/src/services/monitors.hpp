#pragma once
// Which monitor holds a point or a window.
#include <cstddef>
#include <optional>
#include <span>

#include "platform/geometry.hpp"

namespace corvalen::desktop::services {

// The monitor whose area contains the point (right and bottom edges excluded).
std::optional<std::size_t> monitor_at(std::span<const platform::Monitor> monitors,
                                      platform::Point point);

// The monitor that shares the largest area with the rectangle; none when the
// rectangle lies off every monitor. The first wins a tie.
std::optional<std::size_t> monitor_for(std::span<const platform::Monitor> monitors,
                                       const platform::Rect& rect);

}  // namespace corvalen::desktop::services
