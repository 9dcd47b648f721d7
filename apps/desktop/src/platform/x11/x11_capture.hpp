#pragma once
// Window capture over X11 for report pictures: the capture thread opens a
// display connection of its own (XCB, so a failed request is an error value
// on that connection rather than a call into the process-wide Xlib error
// handler that GTK owns) and asks the server for the window's pixels with
// GetImage until the window is viewable or the frame wait ends.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvalen/report/capture.hpp"

namespace corvalen::desktop::platform::x11 {

// The program's window with a label ("main", "overlay"): whether it is
// minimised and its X window id. Called on the command thread.
using CaptureWindowLookup =
    std::function<std::optional<report::CaptureWindow>(std::string_view label)>;

// `display_name` as xcb_connect takes it (empty: $DISPLAY).
std::shared_ptr<report::CaptureBackend> make_x11_capture(std::string display_name,
                                                         CaptureWindowLookup lookup);

}  // namespace corvalen::desktop::platform::x11
