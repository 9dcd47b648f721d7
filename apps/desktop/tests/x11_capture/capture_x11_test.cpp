// Report pictures of a real window on a private Xvfb display: the X11 capture
// backend under the capture logic, from a window drawn by a second client to
// the stored PNG.
// GoogleTest and our headers first: Xlib's macros (None, Bool) would break them.
#include <gtest/gtest.h>
// clang-format off
#include "corvalen/report/capture.hpp"
#include "platform/x11/x11_capture.hpp"
#include <X11/Xlib.h>
// clang-format on
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace corvalen;
using namespace std::chrono_literals;

namespace {

// One Xvfb for the whole binary, picked by the server itself (-displayfd).
class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// A window of two colours: white with a red square in its top-left corner.
class DrawnWindow {
 public:
  DrawnWindow(unsigned width, unsigned height) : display_(XOpenDisplay(nullptr)) {
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 10, 10, width, height, 0,
                                  0, WhitePixel(display_, screen));
    XSelectInput(display_, window_, ExposureMask);
    XMapWindow(display_, window_);
    XEvent event;
    do XNextEvent(display_, &event);
    while (event.type != Expose);
    GC gc = XCreateGC(display_, window_, 0, nullptr);
    XSetForeground(display_, gc, 0xFF0000);
    XFillRectangle(display_, window_, gc, 0, 0, width / 2, height / 2);
    XFreeGC(display_, gc);
    XSync(display_, False);
  }
  ~DrawnWindow() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  std::uint64_t id() const { return window_; }
  void unmap() {
    XUnmapWindow(display_, window_);
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window window_;
};

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

class X11Capture : public ::testing::Test {
 protected:
  std::filesystem::path state =
      std::filesystem::temp_directory_path() / ("corvalen-capture-" + std::to_string(::getpid()));
  std::optional<report::CaptureWindow> main_window;
  std::shared_ptr<report::CaptureBackend> backend = desktop::platform::x11::make_x11_capture(
      "", [this](std::string_view label) -> std::optional<report::CaptureWindow> {
        return label == "main" ? main_window : std::nullopt;
      });
  report::CaptureTimings timings{.frame_wait = 1000ms, .reply_grace = 2000ms};

  void TearDown() override { std::filesystem::remove_all(state); }
};

TEST_F(X11Capture, PictureOfARealWindow) {
  DrawnWindow window(300, 200);
  main_window = report::CaptureWindow{.handle = window.id()};
  ASSERT_TRUE(backend->supported());
  auto result = report::capture_window(backend, "main", state, timings);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->scaled_by, 1u);
  EXPECT_EQ(result->width, 300u / result->scaled_by);
  EXPECT_EQ(result->height, 200u / result->scaled_by);
  const auto png = read_file(result->path);
  ASSERT_EQ(png.size(), result->bytes);
  EXPECT_EQ(be32(png, 16), 300u);
  EXPECT_EQ(be32(png, 20), 200u);
  // The first stored pixel is the red corner, opaque; the first scanline's
  // filter byte precedes it after the zlib and block headers.
  const std::size_t first = 8 + 25 + 8 + 2 + 5 + 1;
  EXPECT_EQ(std::vector<std::uint8_t>(png.begin() + first, png.begin() + first + 4),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST_F(X11Capture, UnmappedWindowTimesOutAndGoneWindowIsRefused) {
  DrawnWindow window(50, 40);
  window.unmap();
  main_window = report::CaptureWindow{.handle = window.id()};
  timings.frame_wait = 100ms;
  auto hidden = report::capture_window(backend, "main", state, timings);
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error().message, report::kCaptureTimedOut);

  main_window = report::CaptureWindow{.handle = 0x3fffff};  // no such window
  auto gone = report::capture_window(backend, "main", state, timings);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message,
            "The X server would not capture that window: BadWindow (X error 3)");
  EXPECT_FALSE(std::filesystem::exists(state / "captures" / "main.png"));
}

}  // namespace
