/*
 * Tests capture_window against a simulated window system, along with removing a stored picture.
 * Each test sets which windows are open and how a session behaves, calls capture_window through
 * the fixture, and checks the message, the timing or the number of sessions started. The backend
 * is used from capture threads as well as the test thread, so its session count is atomic and a
 * hung session waits on a condition variable. Backend settings are made before the capture that
 * reads them starts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "corvalen/report/capture.hpp"
#include "temp_dir.hpp"

namespace corvalen::report {
namespace {

using namespace std::chrono_literals;

// A window system in memory: which windows are open and what their sessions do.
class SimulatedBackend : public CaptureBackend {
 public:
  // What each try_next_frame call does: return a frame, report none yet, block until release(), or
  // return an error.
  enum class Frames { Deliver, Never, Hang, Fail };

  bool is_supported = true;
  // The transparent comparator lets find_window look up a string_view without building a string.
  std::map<std::string, CaptureWindow, std::less<>> windows;
  Frames frames = Frames::Deliver;
  std::optional<std::string> start_error;
  std::atomic<int> sessions{0};

  // Releases a hung session so its thread can end.
  void release() {
    {
      // The flag is set under the mutex that the waiting session holds while it checks it, so the
      // wake-up cannot slip in between check and wait.
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    cv_.notify_all();
  }

  bool supported() override { return is_supported; }
  std::optional<CaptureWindow> find_window(std::string_view label) override {
    auto it = windows.find(label);
    if (it == windows.end()) return std::nullopt;
    return it->second;
  }
  Result<std::unique_ptr<FrameSession>> start_session(std::uint64_t) override {
    // Counted before the error check, so a session that fails to start is included.
    ++sessions;
    if (start_error) return fail(ErrorCode::Unavailable, *start_error);
    return std::make_unique<Session>(*this);
  }

 private:
  struct Session : FrameSession {
    explicit Session(SimulatedBackend& b) : backend(b) {}
    SimulatedBackend& backend;
    Result<std::optional<CapturedFrame>> try_next_frame() override {
      switch (backend.frames) {
        case Frames::Deliver: {
          // Eight pixels of four bytes make a 32-byte row, and two rows make 64 bytes.
          CapturedFrame f{std::vector<std::uint8_t>(8 * 4 * 2), 8 * 4, 8, 2};
          f.pixels[0] = 1;
          return f;
        }
        case Frames::Never:
          return std::nullopt;
        case Frames::Fail:
          return fail(ErrorCode::Unavailable, "X server would not capture that window: BadMatch");
        case Frames::Hang: {
          std::unique_lock lock(backend.mutex_);
          // The predicate handles spurious wake-ups and returns at once if release() came first.
          backend.cv_.wait(lock, [&] { return backend.released_; });
          return std::nullopt;
        }
      }
      return std::nullopt;
    }
  };
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
};

class Capture : public ::testing::Test {
 protected:
  store::testing::TempDir state;
  std::shared_ptr<SimulatedBackend> backend = std::make_shared<SimulatedBackend>();
  // Long enough that a frame that is there is always taken, however slow the
  // machine; the tests of the waits shorten what they wait for.
  CaptureTimings fast{.frame_wait = 10s, .reply_grace = 10s, .poll_interval = 1ms};

  Result<CaptureResult> capture(std::string_view surface) {
    return capture_window(backend, surface, state.path(), fast);
  }
  std::string error_of(std::string_view surface) {
    auto r = capture(surface);
    return r ? "ok" : r.error().message;
  }
};

// Goes through each refusal that needs no session; the count of zero at the end shows that none
// was started.
TEST_F(Capture, RefusalsBeforeAnyThread) {
  backend->windows["main"] = {.minimized = true, .handle = 1};
  EXPECT_EQ(error_of("Main"), "Main is not a Corvalen surface");
  // The trailing space must make the id unknown, so ids are not trimmed.
  EXPECT_EQ(error_of("main "), "main  is not a Corvalen surface");
  EXPECT_EQ(error_of("overlay"),
            "The Overlay is not open, so there is nothing to take a picture of.");
  EXPECT_EQ(error_of("main"),
            "The Corvalen window is minimized. The X server produces no picture of a minimized "
            "window \u2014 restore it and try again.");
  // The window is open but has no handle, which is a different refusal from a window that is not
  // open.
  backend->windows["overlay"] = {.minimized = false, .handle = std::nullopt};
  EXPECT_EQ(error_of("overlay"), "The Overlay has no window handle yet.");
  // The support check comes before the window lookup.
  backend->is_supported = false;
  // With no windows left, a lookup made first would have answered that the Overlay is not open.
  backend->windows.clear();
  EXPECT_EQ(error_of("overlay"), kCaptureUnsupported);
  EXPECT_EQ(backend->sessions, 0);
}

TEST_F(Capture, FrameIsStoredAsThePicture) {
  backend->windows["overlay"] = {.handle = 42};
  auto r = capture("overlay");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->width, 8u);
  EXPECT_EQ(r->height, 2u);
  EXPECT_TRUE(std::filesystem::exists(capture_file_path(state.path(), "overlay")));

  // The message from a session that fails to start must reach the caller unchanged.
  backend->start_error = "X server would not capture that window: BadWindow";
  EXPECT_EQ(error_of("overlay"), "X server would not capture that window: BadWindow");
}

TEST_F(Capture, NoFrameEndsAtTheFrameWait) {
  backend->windows["main"] = {.handle = 1};
  backend->frames = SimulatedBackend::Frames::Never;
  fast.frame_wait = 100ms;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of("main"), kCaptureTimedOut);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, fast.frame_wait);
  // The caller's own deadline would be 10.1 s, the 100 ms wait plus the 10 s grace, so an earlier
  // answer came from the capture thread.
  EXPECT_LT(took, fast.frame_wait + fast.reply_grace);  // answered by the thread, not the deadline
}

TEST_F(Capture, FailedFrameEndsTheWaitAtOnce) {
  backend->windows["main"] = {.handle = 1};
  backend->frames = SimulatedBackend::Frames::Fail;  // the wait is 10 s
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of("main"), "X server would not capture that window: BadMatch");
  // Well under the 10 s frame wait, so an error is not treated as "no frame yet" and polled again.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(backend->sessions, 1);
}

TEST_F(Capture, HungThreadEndsAtTheCallersDeadline) {
  backend->windows["main"] = {.handle = 1};
  backend->frames = SimulatedBackend::Frames::Hang;
  fast.frame_wait = 100ms;
  fast.reply_grace = 400ms;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of("main"), kCaptureTimedOut);
  // The blocked session cannot notice its own frame wait, so the answer comes only after the
  // caller's 100 ms + 400 ms = 500 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, fast.frame_wait + fast.reply_grace);
  // The session thread may still be blocked after capture() has returned, and it would go on
  // waiting without this.
  backend->release();
}

// Two captures of the same window overlap, and each must get its own session and its own result.
TEST_F(Capture, TwoCapturesAnswerEachForItself) {
  backend->windows["main"] = {.handle = 1};
  Result<CaptureResult> a, b;
  std::thread other([&] { a = capture("main"); });
  b = capture("main");
  // `a` is written by the other thread, so it may be read only after the join.
  other.join();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  EXPECT_EQ(backend->sessions, 2);
}

TEST(CaptureFiles, RemoveCaptureFile) {
  store::testing::TempDir state;
  // Removing a picture that was never taken succeeds.
  EXPECT_TRUE(remove_capture_file(state.path(), "main"));  // nothing there
  store::testing::put(capture_file_path(state.path(), "overlay"), "png");
  EXPECT_TRUE(remove_capture_file(state.path(), "overlay"));
  EXPECT_FALSE(std::filesystem::exists(capture_file_path(state.path(), "overlay")));
  EXPECT_EQ(remove_capture_file(state.path(), "Main").error().message,
            "Main is not a Corvalen surface");
}

}  // namespace
}  // namespace corvalen::report
