// The X11 global shortcuts on a private Xvfb display, driven with XTest the
// way a keyboard would.
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
// clang-format off
#include <gtk/gtk.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gtk/gtk_desktop.hpp"

using namespace corvalen::desktop;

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
    ::setenv("GDK_BACKEND", "x11", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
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

// A second client: the "keyboard", and a program that may hold a key itself.
class Keyboard {
 public:
  Keyboard() : display_(XOpenDisplay(nullptr)) {}
  ~Keyboard() { XCloseDisplay(display_); }
  void key(const char* name, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XStringToKeysym(name)), down, 0);
    XFlush(display_);
  }
  void tap(std::vector<const char*> names) {
    for (const char* name : names) key(name, true);
    for (auto it = names.rbegin(); it != names.rend(); ++it) key(*it, false);
  }
  // The server repeats a held key after 30 ms, every 10 ms.
  void repeat_quickly() {
    XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, 30, 10);
    XSync(display_, False);
  }
  // Whether the server granted the grab: a key another client holds is refused
  // with BadAccess, which is caught here instead of going to GTK's handler.
  bool grab(const char* name, unsigned modifiers) {
    refused_ = false;
    XSync(display_, False);
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent* error) {
      if (error->error_code == BadAccess) refused_ = true;
      return 0;
    });
    XGrabKey(display_, XKeysymToKeycode(display_, XStringToKeysym(name)), modifiers,
             DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return !refused_;
  }

 private:
  Display* display_;
  static inline bool refused_ = false;
};

// Runs the event loop until `done` holds or the time is up.
template <class F>
bool pump_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return done();
}

// Lets events that are on their way arrive, for checks that nothing came.
void settle() {
  pump_until([] { return false; }, std::chrono::milliseconds(200));
}

platform::Shortcut ctrl_shift(std::string key) {
  return {.ctrl = true, .shift = true, .key = std::move(key)};
}

TEST(X11GlobalShortcuts, PressAndReleaseReachTheHandlerOnceEach) {
  auto shortcuts = gtk::make_global_shortcuts();
  std::vector<bool> seen;
  ASSERT_TRUE(
      shortcuts->register_shortcut(ctrl_shift("k"), [&](bool down) { seen.push_back(down); }));
  EXPECT_TRUE(shortcuts->is_registered(ctrl_shift("k")));
  Keyboard keyboard;
  keyboard.repeat_quickly();
  keyboard.key("Control_L", true);
  keyboard.key("Shift_L", true);
  keyboard.key("k", true);
  ASSERT_TRUE(pump_until([&] { return !seen.empty(); }));
  settle();  // held long enough for the key to repeat
  keyboard.key("Shift_L", false);
  keyboard.key("Control_L", false);
  keyboard.key("k", false);  // the release still counts after the modifiers
  ASSERT_TRUE(pump_until([&] { return seen.size() >= 2; }));
  settle();
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  // Other combinations of the key are not taken.
  keyboard.tap({"Control_L", "k"});
  keyboard.tap({"k"});
  settle();
  EXPECT_EQ(seen.size(), 2u);
}

TEST(X11GlobalShortcuts, LockKeysDoNotHideTheCombination) {
  auto shortcuts = gtk::make_global_shortcuts();
  int presses = 0;
  ASSERT_TRUE(shortcuts->register_shortcut({.alt = true, .key = "grave"},
                                           [&](bool down) { presses += down; }));
  Keyboard keyboard;
  keyboard.tap({"Num_Lock"});
  keyboard.tap({"Alt_L", "grave"});
  keyboard.tap({"Num_Lock"});
  keyboard.tap({"Alt_L", "grave"});
  EXPECT_TRUE(pump_until([&] { return presses == 2; }));
}

TEST(X11GlobalShortcuts, UnregisteredCombinationsAreReleased) {
  auto shortcuts = gtk::make_global_shortcuts();
  int presses = 0;
  ASSERT_TRUE(shortcuts->register_shortcut(ctrl_shift("j"), [&](bool down) { presses += down; }));
  shortcuts->unregister(ctrl_shift("j"));
  EXPECT_FALSE(shortcuts->is_registered(ctrl_shift("j")));
  Keyboard keyboard;
  keyboard.tap({"Control_L", "Shift_L", "j"});
  settle();
  EXPECT_EQ(presses, 0);
  // Released, another program may take it now; while it was held, it could not.
  EXPECT_TRUE(keyboard.grab("j", ControlMask | ShiftMask));
  ASSERT_TRUE(shortcuts->register_shortcut(ctrl_shift("h"), [](bool) {}));
  EXPECT_FALSE(keyboard.grab("h", ControlMask | ShiftMask));
}

TEST(X11GlobalShortcuts, ACombinationHeldElsewhereOrUnknownIsRefused) {
  Keyboard other;
  ASSERT_TRUE(other.grab("m", ControlMask | ShiftMask));
  auto shortcuts = gtk::make_global_shortcuts();
  const auto taken = shortcuts->register_shortcut(ctrl_shift("m"), [](bool) {});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message, "another program already uses this combination");
  EXPECT_FALSE(shortcuts->is_registered(ctrl_shift("m")));

  const auto unknown = shortcuts->register_shortcut(ctrl_shift("NoSuchKey"), [](bool) {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "the key NoSuchKey is unknown to the display");
}

}  // namespace
