#pragma once
#include <functional>
#include <string_view>

namespace corvalen::desktop {

// Observers of start-up, for measurements; the program passes none.
struct StartupHooks {
  std::function<void(std::string_view window_label)> page_loaded;
};

// The life of the process: prints the start-up line, sets the host up, builds
// the application context on its own thread and runs the event loop. Returns
// the exit code: 0 once "main" is gone, 101 on a fatal start-up failure.
int run(int argc, char** argv, StartupHooks hooks = {});

}  // namespace corvalen::desktop
