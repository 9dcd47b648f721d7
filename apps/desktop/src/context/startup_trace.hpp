#pragma once
#include <string_view>

namespace corvalen::desktop {

// With CORVALEN_STARTUP_TRACE set in the environment, the steps of the start
// go to standard error as "startup-trace <wall clock ms> host <step>", on the
// same clock as the page's own steps and a launcher's, so a start can be taken
// apart step by step. Off, a step costs one test of a flag.
bool startup_trace_on();
void trace_startup(std::string_view step);

}  // namespace corvalen::desktop
