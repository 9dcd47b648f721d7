#pragma once
// The application context embeds the whole front end, so it is built on a
// thread of its own with an 8 MiB stack while the main thread keeps its default.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

#include "context/app_config.hpp"

namespace corvalen::desktop {

inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// Fatal texts for standard error; start-up exits with 101 after printing them.
struct ContextThreadFailure {
  std::string report;
};

// Runs `build` on the dedicated thread and waits for it. A thread that cannot
// be created, or a build that throws, is a failure; a throwing build's own
// report comes first, then the line about the failed creation.
std::expected<AppContext, ContextThreadFailure> build_context_on_thread(
    const std::function<AppContext()>& build);

}  // namespace corvalen::desktop
