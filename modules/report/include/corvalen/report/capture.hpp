#pragma once

// A picture of one of the program's own windows. The checks (surface, support,
// window open, not minimised, has a handle) run on the caller's thread; the
// capture itself runs on a thread of its own that polls the window system for
// a first frame until the frame wait ends, while the caller waits at most the
// frame wait plus a grace period and then gives up, leaving the thread to
// finish and drop its answer. The window system sits behind CaptureBackend, so
// the logic runs against a simulated source in tests and against X11 in the
// program.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvalen/base/error.hpp"
#include "corvalen/report/picture.hpp"
#include "corvalen/report/surfaces.hpp"

namespace corvalen::report {

inline constexpr std::string_view kCaptureUnsupported =
    "This computer's X server does not offer the window capture Corvalen uses. The report will "
    "say a picture could not be taken rather than attach an image of anything else.";
inline constexpr std::string_view kCaptureTimedOut =
    "The X server did not produce a picture of the window in time, so nothing was attached. "
    "Corvalen itself is unaffected.";
inline constexpr std::string_view kNoWindowSize = "the window has no size to take a picture of";

std::string capture_not_open(std::string_view label);
std::string capture_minimized(std::string_view label);
std::string capture_no_handle(std::string_view label);

struct CaptureTimings {
  std::chrono::milliseconds frame_wait{4000};
  std::chrono::milliseconds reply_grace{2000};
  std::chrono::milliseconds poll_interval{16};
};

// One started capture of one window, used only on the capture thread.
class FrameSession {
 public:
  virtual ~FrameSession() = default;
  // The first frame once there is one; nothing yet means try again after the
  // poll interval. An error means no frame will come: the wait ends at once
  // with its sentence.
  virtual Result<std::optional<CapturedFrame>> try_next_frame() = 0;
};

struct CaptureWindow {
  bool minimized = false;
  std::optional<std::uint64_t> handle;  // the window system's id of the window
};

class CaptureBackend {
 public:
  virtual ~CaptureBackend() = default;
  // Whether this display can capture windows at all.
  virtual bool supported() = 0;
  // The program's window with this label, or nothing when it is not open.
  virtual std::optional<CaptureWindow> find_window(std::string_view label) = 0;
  // Called on the capture thread. The error is the sentence for the page.
  virtual Result<std::unique_ptr<FrameSession>> start_session(std::uint64_t handle) = 0;
};

// Starts the capture thread for one window and waits for its answer.
Result<CapturedFrame> capture_thread(std::shared_ptr<CaptureBackend> backend, std::uint64_t handle,
                                     const CaptureTimings& timings);

// The whole capture of one surface, ending in its stored picture.
Result<CaptureResult> capture_window(const std::shared_ptr<CaptureBackend>& backend,
                                     std::string_view surface,
                                     const std::filesystem::path& state_dir,
                                     const CaptureTimings& timings = {});

}  // namespace corvalen::report
