/*
 * Finds the monitor under a point or the one showing most of a rectangle, and copies a monitor
 * into its record. The results are indexes into the caller's span, so they hold only while that
 * list keeps its order.
 */
#include "services/monitors.hpp"

#include <algorithm>
#include <cstdint>

#include "services/records.hpp"

namespace corvalen::desktop::services {
namespace {

// The length two ranges share, in 64 bits so that start plus length does not overflow. A window at
// x 1800, 400 wide, shares 120 with a monitor spanning 0 to 1920. Without the clamp to 0, gaps on
// both axes would multiply into a positive area.
std::int64_t overlap(std::int64_t a_start, std::int64_t a_length, std::int64_t b_start,
                     std::int64_t b_length) {
  const auto start = std::max(a_start, b_start);
  const auto end = std::min(a_start + a_length, b_start + b_length);
  return std::max<std::int64_t>(0, end - start);
}

}  // namespace

std::optional<std::size_t> monitor_at(std::span<const platform::Monitor> monitors,
                                      platform::Point point) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const auto& area = monitors[i].area;
    // With monitors side by side, x 1919 belongs to the one spanning 0 to 1920 and x 1920 to its
    // neighbour, never to both.
    if (point.x >= area.position.x && point.y >= area.position.y &&
        static_cast<std::int64_t>(point.x) < std::int64_t{area.position.x} + area.size.width &&
        static_cast<std::int64_t>(point.y) < std::int64_t{area.position.y} + area.size.height) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> monitor_for(std::span<const platform::Monitor> monitors,
                                       const platform::Rect& rect) {
  std::optional<std::size_t> best;
  std::int64_t best_area = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const auto& area = monitors[i].area;
    const auto shared =
        overlap(rect.position.x, rect.size.width, area.position.x, area.size.width) *
        overlap(rect.position.y, rect.size.height, area.position.y, area.size.height);
    if (shared > best_area) {
      best = i;
      best_area = shared;
    }
  }
  return best;
}

MonitorRecord monitor_record(const platform::Monitor& monitor) {
  return {monitor.name, monitor.area.position, monitor.area.size, monitor.scale_factor,
          monitor.work_area};
}

}  // namespace corvalen::desktop::services
