#pragma once

namespace corvalen::desktop {

// The life of the process: prints the start-up line, sets the host up, builds
// the application context on its own thread and runs the event loop. Returns
// the exit code: 0 once "main" is gone, 101 on a fatal start-up failure.
int run(int argc, char** argv);

}  // namespace corvalen::desktop
