/*
 * Takes a picture of one window without letting a stuck backend hold the caller during the capture
 * itself. capture_window checks the surface, backend and window, capture_thread runs the polling
 * on a detached thread and waits a limited time for its answer, and the frame is then stored on
 * the calling thread. Caller and worker share only a Reply and the backend, both kept alive by
 * shared pointers, so either side may finish first.
 */
#include "corvalen/report/capture.hpp"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace corvalen::report {
namespace {

using Clock = std::chrono::steady_clock;

// The one answer of a capture thread. The caller may have given up by the time
// it arrives; the thread then sets it all the same and nobody reads it.
struct Reply {
  std::mutex mutex;
  std::condition_variable ready;
  // Empty until the worker answers. The wait tests this value, so an answer set before the caller
  // starts waiting is not lost.
  std::optional<Result<CapturedFrame>> value;

  void set(Result<CapturedFrame> v) {
    {
      std::lock_guard lock(mutex);
      value = std::move(v);
    }
    ready.notify_one();
  }
};

std::unexpected<Error> timed_out() {
  return fail(ErrorCode::Timeout, std::string(kCaptureTimedOut));
}

// An error ends the polling, while an empty result means no frame yet and leads to another try
// after a pause. The deadline starts once the session exists, so time spent in start_session is
// bounded only by the caller's wait in capture_thread.
Result<CapturedFrame> capture_frame(CaptureBackend& backend, std::uint64_t handle,
                                    const CaptureTimings& timings) {
  auto session = backend.start_session(handle);
  if (!session) return std::unexpected(session.error());
  const auto deadline = Clock::now() + timings.frame_wait;
  while (Clock::now() < deadline) {
    auto frame = (*session)->try_next_frame();
    if (!frame) return std::unexpected(frame.error());
    if (*frame) return std::move(**frame);
    std::this_thread::sleep_for(timings.poll_interval);
  }
  return timed_out();
}

}  // namespace

std::string capture_not_open(std::string_view label) {
  return "The " + std::string(label) + " is not open, so there is nothing to take a picture of.";
}

std::string capture_minimized(std::string_view label) {
  return "The " + std::string(label) +
         " is minimized. The X server produces no picture of a minimized window \u2014 restore it "
         "and try again.";
}

std::string capture_no_handle(std::string_view label) {
  return "The " + std::string(label) + " has no window handle yet.";
}

Result<CapturedFrame> capture_thread(std::shared_ptr<CaptureBackend> backend, std::uint64_t handle,
                                     const CaptureTimings& timings) {
  auto reply = std::make_shared<Reply>();
  try {
    // The timings are copied and the pointers held by value, because the worker may outlive the
    // call and its arguments.
    std::thread worker([reply, backend = std::move(backend), handle, timings] {
      pthread_setname_np(pthread_self(), "capture");
      try {
        reply->set(capture_frame(*backend, handle, timings));
      } catch (...) {
        // An exception leaving a thread function would end the process; here it reaches the caller
        // as a timeout.
        reply->set(timed_out());
      }
    });
    // Joining would wait for a hung backend, which the deadline below is there to avoid.
    worker.detach();
  } catch (const std::system_error& e) {
    return fail(ErrorCode::Unavailable,
                std::string("could not start the capture: ") + e.code().message());
  }
  // The grace lets the worker's own timeout or a late frame still arrive. With a frame wait of 2 s
  // and a grace of 1 s, the caller gives up after 3 s even if start_session never returns.
  const auto deadline = Clock::now() + timings.frame_wait + timings.reply_grace;
  std::unique_lock lock(reply->mutex);
  if (!reply->ready.wait_until(lock, deadline, [&] { return reply->value.has_value(); }))
    return timed_out();
  return std::move(*reply->value);
}

Result<CaptureResult> capture_window(const std::shared_ptr<CaptureBackend>& backend,
                                     std::string_view surface,
                                     const std::filesystem::path& state_dir,
                                     const CaptureTimings& timings) {
  const Surface* s = find_surface(surface);
  if (!s) return fail(ErrorCode::Invalid, not_a_surface(surface));
  // A missing backend gets the same answer as an unsupported one.
  if (!backend || !backend->supported())
    return fail(ErrorCode::Unavailable, std::string(kCaptureUnsupported));
  const auto window = backend->find_window(s->id);
  if (!window) return fail(ErrorCode::NotFound, capture_not_open(s->label));
  if (window->minimized) return fail(ErrorCode::Unavailable, capture_minimized(s->label));
  if (!window->handle) return fail(ErrorCode::Unavailable, capture_no_handle(s->label));
  auto frame = capture_thread(backend, *window->handle, timings);
  if (!frame) return std::unexpected(frame.error());
  return store_picture(*frame, *s, state_dir);
}

}  // namespace corvalen::report
