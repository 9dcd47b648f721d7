/*
 * Writes one timestamped line per step of the start to standard error while the environment asks
 * for it.
 */
#include "context/startup_trace.hpp"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace corvalen::desktop {

bool startup_trace_on() {
  // Decided at the first call and kept for the life of the process; unset, empty and exactly "0"
  // mean off.
  static const bool on = [] {
    const char* value = std::getenv("CORVALEN_STARTUP_TRACE");
    return value && *value && std::string_view(value) != "0";
  }();
  return on;
}

void trace_startup(std::string_view step) {
  if (!startup_trace_on()) return;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const double ms = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  std::fprintf(stderr, "startup-trace %.1f host %.*s\n", ms, static_cast<int>(step.size()),
               step.data());
}

}  // namespace corvalen::desktop
